#pragma once

#include "support/temp_practice.h"

#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace testing {

// One row in each register a client's lookup boxes list (GP 11, consultant
// 12, health company 21, referrer 31, group 41, contract 51) and two
// practitioners: 61 Ada Lane and 62 Tom Reed.
QStringList oneRowInEachRegister();

// The program's start-up objects (data modules and main window), connected
// with the embedded engine to a temporary practice that holds the rows of
// `seed`. Windows under test are attached by the test itself.
class ProgramPractice {
public:
    TempPractice practice;

    explicit ProgramPractice(const QStringList& seed = {});
    ~ProgramPractice();
    ProgramPractice(const ProgramPractice&) = delete;
    ProgramPractice& operator=(const ProgramPractice&) = delete;

    // The first value of a query, read through a connection of its own.
    QVariant value(const QString& sql, const QVariantMap& params = {});
    // Runs one statement with parameters (blobs among them) and commits.
    void exec(const QString& sql, const QVariantMap& params);
    // Makes the client of `account` current, as a search does.
    void makeCurrent(int account);
};

}  // namespace testing
