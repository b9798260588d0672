/*
 * Turns the chosen paper and orientation into Qt's page size and layout, and into the sheet's size
 * in millimetres.
 */
#include "platform/report/pagesetup.h"

#include <QPrinterInfo>

namespace report {

QPageSize PageSetup::pageSize() const
{
    switch (paper) {
    case Paper::A4:
        return QPageSize(QPageSize::A4);
    case Paper::Letter:
        return QPageSize(QPageSize::Letter);
    case Paper::Custom:
        return QPageSize(customSize, QPageSize::Millimeter);
    case Paper::PrinterDefault:
        break;
    }
    const QPageSize printers = QPrinterInfo::defaultPrinter().defaultPageSize();
    return printers.isValid() ? printers : QPageSize(QPageSize::A4);
}

QSizeF PageSetup::paperSize() const
{
    const QSizeF size = pageSize().size(QPageSize::Millimeter);
    // pageSize() is not turned, so landscape swaps the sides here: A4's 210 by 297 becomes 297 by
    // 210.
    return orientation == QPageLayout::Landscape ? size.transposed() : size;
}

QPageLayout PageSetup::pageLayout() const
{
    // QPageLayout turns the page itself, so it gets the unturned size.
    return QPageLayout(pageSize(), orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace report
