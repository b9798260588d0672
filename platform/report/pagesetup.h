#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>

namespace report {

// Documents are designed in millimetres. Positions given in pixels of a
// 96 dots-per-inch design convert with fromDesignPixels().
constexpr double kMmPerInch = 25.4;
constexpr double kDesignDpi = 96.0;
constexpr double fromDesignPixels(double pixels) { return pixels * kMmPerInch / kDesignDpi; }
constexpr double toDesignPixels(double mm) { return mm * kDesignDpi / kMmPerInch; }

enum class Paper { A4, Letter, PrinterDefault, Custom };

// The paper and the margins every page of a report is laid out on.
struct PageSetup {
    Paper paper = Paper::A4;
    QSizeF customSize;  // Custom paper: millimetres, portrait
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{12.7, 12.7, 12.7, 12.7};  // millimetres: left, top, right, bottom

    // The paper in millimetres, turned for landscape. The printer's default
    // paper is the default printer's, or A4 when there is no printer.
    QSizeF paperSize() const;
    QPageSize pageSize() const;
    QPageLayout pageLayout() const;  // with no margins: documents place everything themselves
    // The width between the margins.
    double bodyWidth() const { return paperSize().width() - margins.left() - margins.right(); }
};

}  // namespace report
