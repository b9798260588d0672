#pragma once

#include "clients/episodereport.h"

#include <QImage>
#include <QVariant>

namespace report {
class PictureElement;
}

// "Treatment report and notes": every treatment of the episode by date,
// with who gave it, its SOAP note and its picture.
class Tfrmtreatmentreport : public EpisodeReport {
public:
    explicit Tfrmtreatmentreport(db::Connection& connection);

    db::Query NotesQuery;
    db::Query patsearch;

protected:
    void openQueries() override;
    report::Row client() const override { return report::currentRow(patsearch); }

private:
    // Readies the picture band of a treatment: false when it has no picture
    // (or one that cannot be read, which is said once).
    bool showPicture(const report::Row& row);

    report::Band* pictureBand_ = nullptr;
    report::PictureElement* picture_ = nullptr;
};
