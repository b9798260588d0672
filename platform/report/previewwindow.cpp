/*
 * Shows a document one page at a time, with buttons to page, zoom, print and save it. Paging,
 * zooming and resizing first settle page_, zoom_ and fit_, then call render(), which sizes the
 * view and drops its old picture. The next paint asks drawPage() for a new one, so several changes
 * in a row cost one drawing. Printing and saving go back to the document itself through printOn()
 * and writePdf(), so the zoom has no effect on them.
 */
#include "platform/report/previewwindow.h"

#include "platform/report/output.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <map>
#include <cmath>

namespace report {

namespace {

// Zoom is a factor on the screen's logical resolution, 1.0 being 100%. setZoom() and applyFit()
// both clamp to these limits.
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 5.0;
constexpr int kPageGap = 12;  // pixels of grey around the page

}  // namespace

// The page as a picture on grey, with a shadow. The picture is drawn when
// the view first paints after a change of page or zoom.
class PageView : public QWidget {
public:
    // Makes the picture of the current page; set by the window, and called only when there is no
    // picture yet.
    std::function<QImage()> draw;

    // Drops the picture even when the size stays the same: turning a page at an unchanged zoom
    // relies on that to show the new page. The widget is larger than the page by a gap on each
    // side, so 794 by 1123 becomes 818 by 1147.
    void setPageSize(const QSize& size)
    {
        size_ = size;
        image_ = QImage();
        setFixedSize(size.width() + 2 * kPageGap, size.height() + 2 * kPageGap);
        update();
    }
    const QImage& image()
    {
        if (image_.isNull() && draw)
            image_ = draw();
        return image_;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(128, 128, 128));
        if (size_.isEmpty())
            return;
        // The shadow goes first and the page covers most of it, leaving 3 pixels at the right and
        // the bottom.
        painter.fillRect(QRect(QPoint(kPageGap + 3, kPageGap + 3), size_), QColor(64, 64, 64));
        painter.drawImage(kPageGap, kPageGap, image());
    }

private:
    QSize size_;
    QImage image_;
};

namespace {

// The style reads its icons from their files each time it is asked; a
// preview is opened often enough for that to show.
QIcon standardIcon(const QStyle* style, QStyle::StandardPixmap which)
{
    // Keyed by the style as well, so that another style gets icons of its own.
    static std::map<std::pair<const QStyle*, int>, QIcon> icons;
    auto found = icons.find({style, int(which)});
    if (found == icons.end())
        found = icons.emplace(std::pair{style, int(which)}, style->standardIcon(which)).first;
    return found->second;
}

}  // namespace

PreviewWindow::PreviewWindow(Document document, QWidget* parent) : QDialog(parent), document_(std::move(document))
{
    setupUi();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        resize(std::min(available.width(), 1100), available.height() * 9 / 10);
    }
    // Needs the buttons, labels and view that setupUi() makes.
    showPage(0);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::setupUi()
{
    setWindowTitle(QStringLiteral("Kestrix Print Preview"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    auto* toolbar = new QToolBar;
    // Paging shows its arrows alone; every other button its text.
    toolbar->setToolButtonStyle(Qt::ToolButtonFollowStyle);
    auto add = [&](const QString& text, QStyle::StandardPixmap icon, const QKeySequence& key, auto slot) {
        QAction* action = toolbar->addAction(icon == QStyle::SP_CustomBase ? QIcon() : standardIcon(style(), icon), text);
        action->setToolTip(text);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // Stands for a button without an icon: add() gives it an empty one and the toolbar shows its
    // text.
    const auto none = QStyle::SP_CustomBase;
    add(QStringLiteral("Whole page"), none, QKeySequence(), &PreviewWindow::fitWholePage);
    add(QStringLiteral("Page width"), none, QKeySequence(), &PreviewWindow::fitPageWidth);
    add(QStringLiteral("100%"), none, QKeySequence(Qt::CTRL | Qt::Key_0), [this] { setZoom(1.0); });
    add(QStringLiteral("Zoom in"), none, QKeySequence::ZoomIn, &PreviewWindow::zoomIn);
    add(QStringLiteral("Zoom out"), none, QKeySequence::ZoomOut, &PreviewWindow::zoomOut);
    zoomLabel_ = new QLabel;
    zoomLabel_->setMinimumWidth(50);
    toolbar->addWidget(zoomLabel_);
    toolbar->addSeparator();
    first_ = add(QStringLiteral("First"), QStyle::SP_MediaSkipBackward, QKeySequence(Qt::CTRL | Qt::Key_Home),
                 &PreviewWindow::firstPage);
    prior_ = add(QStringLiteral("Previous"), QStyle::SP_MediaSeekBackward, QKeySequence(Qt::Key_PageUp),
                 &PreviewWindow::priorPage);
    pageLabel_ = new QLabel;
    pageLabel_->setMinimumWidth(90);
    pageLabel_->setAlignment(Qt::AlignCenter);
    toolbar->addWidget(pageLabel_);
    next_ = add(QStringLiteral("Next"), QStyle::SP_MediaSeekForward, QKeySequence(Qt::Key_PageDown),
                &PreviewWindow::nextPage);
    last_ = add(QStringLiteral("Last"), QStyle::SP_MediaSkipForward, QKeySequence(Qt::CTRL | Qt::Key_End),
                &PreviewWindow::lastPage);
    toolbar->addSeparator();
    add(QStringLiteral("Print..."), none, QKeySequence::Print, &PreviewWindow::printDocument);
    add(QStringLiteral("Save as PDF..."), none, QKeySequence::Save, &PreviewWindow::savePdf);
    toolbar->addSeparator();
    add(QStringLiteral("Close"), none, QKeySequence(), &QDialog::reject);

    view_ = new PageView;
    // The view belongs to the scroll area and that to the window, so the captured window outlives
    // the calls made from painting.
    view_->draw = [this] { return drawPage(); };
    scroll_ = new QScrollArea;
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setWidget(view_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(scroll_, 1);
}

QString PreviewWindow::pageCaption() const
{
    const int count = document_.pageCount();
    // page_ counts from 0, so page_ 2 of 5 pages reads "Page 3 of 5"; an empty document reads
    // "Page 0 of 0".
    return QStringLiteral("Page %1 of %2").arg(count == 0 ? 0 : page_ + 1).arg(count);
}

void PreviewWindow::showPage(int index)
{
    // An index past either end is pulled back: 7 of 5 pages gives 4. With no pages the upper bound
    // would be -1, below the lower one, which std::clamp does not allow, so it is raised to 0.
    page_ = std::clamp(index, 0, std::max(0, document_.pageCount() - 1));
    first_->setEnabled(page_ > 0);
    prior_->setEnabled(page_ > 0);
    next_->setEnabled(page_ < document_.pageCount() - 1);
    last_->setEnabled(page_ < document_.pageCount() - 1);
    pageLabel_->setText(pageCaption());
    // The fit comes before render(), which sizes the view by the zoom it finds.
    applyFit();
    render();
    scroll_->verticalScrollBar()->setValue(0);
}

void PreviewWindow::setZoom(double zoom)
{
    // A zoom chosen by hand ends the fitting; otherwise the next resize or page change would
    // replace it.
    fit_ = Fit::None;
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    render();
}

void PreviewWindow::zoomIn()
{
    // Zooming out undoes this step except at the limits: 4.5 goes to 5.0, not 5.625, and back to
    // 4.0.
    setZoom(zoom_ * 1.25);
}

void PreviewWindow::zoomOut()
{
    setZoom(zoom_ / 1.25);
}

void PreviewWindow::fitWholePage()
{
    // Kept after this call, so that resizeEvent() and showPage() fit the page again.
    fit_ = Fit::WholePage;
    applyFit();
    render();
}

void PreviewWindow::fitPageWidth()
{
    fit_ = Fit::PageWidth;
    applyFit();
    render();
}

void PreviewWindow::applyFit()
{
    if (fit_ == Fit::None)
        return;
    const QSizeF paper = document_.setup.paperSize();
    const double screenPixelsPerMm = logicalDpiX() / kMmPerInch;
    // May be negative in a very small window; the clamp below then gives the smallest zoom.
    const QSize room = scroll_->viewport()->size() - QSize(2 * kPageGap, 2 * kPageGap);
    const double widthZoom = room.width() / (paper.width() * screenPixelsPerMm);
    const double heightZoom = room.height() / (paper.height() * logicalDpiY() / kMmPerInch);
    // Fitting the width leaves room for the vertical scroll bar.
    const double barZoom = (room.width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent)) /
                           (paper.width() * screenPixelsPerMm);
    // For A4 at 96 dots per inch, about 794 by 1123 pixels, a room of 1000 by 900 gives 1.26 for
    // the width and 0.80 for the height: the whole page takes 0.80. The page width, less a scroll
    // bar of 16 pixels, takes 1.24.
    zoom_ = std::clamp(fit_ == Fit::WholePage ? std::min(widthZoom, heightZoom) : barZoom, kMinZoom, kMaxZoom);
}

void PreviewWindow::render()
{
    zoomLabel_->setText(QStringLiteral("%1%").arg(std::lround(zoom_ * 100)));
    const QSizeF paper = document_.setup.paperSize();
    const double dpiX = logicalDpiX() * zoom_;
    const double dpiY = logicalDpiY() * zoom_;
    // Must round as drawPage() does, or the picture and the frame painted around it would differ
    // in size.
    view_->setPageSize(QSize(qRound(paper.width() * dpiX / kMmPerInch), qRound(paper.height() * dpiY / kMmPerInch)));
}

QImage PreviewWindow::drawPage() const
{
    const QSizeF paper = document_.setup.paperSize();
    const double dpiX = logicalDpiX() * zoom_;
    const double dpiY = logicalDpiY() * zoom_;
    QImage image(qRound(paper.width() * dpiX / kMmPerInch), qRound(paper.height() * dpiY / kMmPerInch),
                 QImage::Format_RGB32);
    // The picture carries the zoomed resolution, so fonts sized in points grow with the page: 96
    // dots per inch is 3780 per metre at 100% and 7559 at 200%. It has to be set before the
    // painter begins.
    image.setDotsPerMeterX(qRound(dpiX / 0.0254));
    image.setDotsPerMeterY(qRound(dpiY / 0.0254));
    image.fill(Qt::white);
    // An empty document is shown as one blank sheet.
    if (document_.pageCount() > 0) {
        QPainter painter(&image);
        document_.paintPage(painter, page_);
    }
    return image;
}

QImage PreviewWindow::pageImage() const
{
    // Draws the page now if it has not been painted yet, and otherwise answers the picture on
    // screen.
    return view_->image();
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (fit_ != Fit::None) {
        applyFit();
        render();
    }
}

void PreviewWindow::printDocument()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(document_.setup.pageLayout());
    QPrintDialog dialog(&printer, this);
    // The upper limit is at least 1, so the range stays valid for an empty document.
    dialog.setMinMax(1, std::max(1, document_.pageCount()));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (ui::execModal(dialog) != QDialog::Accepted)
        return;
    try {
        // Both page numbers are 0 when no range was chosen, which printOn() takes as the whole
        // document. The dialog has already settled the printer, so print() and its search for one
        // are not needed.
        printOn(document_, printer, printer.fromPage(), printer.toPage());
    } catch (const Error& e) {
        ui::dialogs().warning(e.message());
    }
}

void PreviewWindow::savePdf()
{
    QString name = document_.title.isEmpty() ? QStringLiteral("Kestrix document") : document_.title;
    // Replaces the characters Windows does not allow in file names, so that a title such as "Stock
    // 3/4" suggests "Stock 3_4.pdf" and its slash is not taken for a folder.
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = ui::dialogs().saveFile(QStringLiteral("Save as PDF"), QDir(folder).filePath(name + QLatin1String(".pdf")),
                                                QStringLiteral("PDF files (*.pdf)"), QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    try {
        writePdf(document_, path);
    } catch (const Error& e) {
        // The window stays open after a failure, so the user can try another path.
        ui::dialogs().warning(e.message());
    }
}

}  // namespace report
