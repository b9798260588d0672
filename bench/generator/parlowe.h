#pragma once

// The other practice program's installation as its import reads it: the
// program file, its data folder "DB" of dBase tables and a folder of letters
// per client, each with its letter index. ParloweInstallation writes such a
// folder from given rows (the tests' fixtures); ParloweGenerator fills one
// with a large practice for the benchmarks.

#include "platform/dbf/dbf.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>

namespace bench {

// The fields of one of the program's tables ("customer.dbf", "corres.dbf").
const QList<dbf::Field>& parloweFields(const QString& table);

class ParloweInstallation {
public:
    // The installation in `folder`: "Parlowe.exe" and the data folder "DB".
    explicit ParloweInstallation(const QString& folder);

    QString folder() const { return folder_; }
    QString programFile() const;
    QString dataFolder() const;

    // Writes a table's rows in order, each a map of field to value (fields
    // left out are blank).
    class Table {
    public:
        Table(const QString& path, const QString& table, const QStringList& leaveOut);
        void append(const QVariantMap& row);
        void finish();

    private:
        QList<dbf::Field> fields_;
        std::unique_ptr<dbf::Writer> writer_;
        QVariantList values_;
    };

    // A table of the data folder under its own name; the fields named in
    // `leaveOut` are not in it.
    Table table(const QString& name, const QStringList& leaveOut = {}) const;
    void writeTable(const QString& name, const QList<QVariantMap>& rows, const QStringList& leaveOut = {}) const;
    // The letters of the folder "LETTERS/<folderName>": the index's rows and,
    // for each, a small letter file under its FILENAME.
    void writeLetters(const QString& folderName, const QList<QVariantMap>& rows) const;

private:
    QString folder_;
};

// How big an installation to make. The same sizes give the same files.
struct ParloweSizes {
    int clients = 20000;
    std::uint64_t seed = 1;
};

// Fills an installation with a practice of `sizes.clients` clients, their
// treatments, invoices and payments (some to groups and health companies),
// practitioners, doctors, case histories with notes, and letters for one
// client in ten. The group and health-company account ids are told to
// `accounts` (as the user would drag them in the wizard).
struct ParloweAccounts {
    QList<qint64> groups;
    QList<qint64> healthCompanies;
};
ParloweAccounts generateParlowePractice(const ParloweInstallation& installation, const ParloweSizes& sizes,
                                        const std::function<void(const QString& step)>& progress = {});

}  // namespace bench
