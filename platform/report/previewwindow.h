#pragma once

#include "platform/report/document.h"

#include <QDialog>
#include <QImage>

class QAction;
class QLabel;
class QScrollArea;

namespace report {

class PageView;

// The print preview, "Kestrix Print Preview": one page at a time at a zoom
// (the whole page, the page's width or a percentage), paging through, and
// printing on a printer chosen in the print dialog or saving a PDF file.
class PreviewWindow : public QDialog {
    Q_OBJECT

public:
    // Takes the document over (a document of many pages is not copied).
    explicit PreviewWindow(Document document, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    const Document& document() const { return document_; }

    int pageIndex() const { return page_; }  // from 0
    void showPage(int index);
    void firstPage() { showPage(0); }
    void priorPage() { showPage(page_ - 1); }
    void nextPage() { showPage(page_ + 1); }
    void lastPage() { showPage(document_.pageCount() - 1); }
    // "Page 2 of 5".
    QString pageCaption() const;

    // 1.0 shows the page at its size on the screen.
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    void fitWholePage();
    void fitPageWidth();

    // The print dialog, then the pages chosen on the printer chosen.
    void printDocument();
    // Asks for a file name and writes the document there as PDF.
    void savePdf();

    // The current page as shown.
    QImage pageImage() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Fit { None, WholePage, PageWidth };
    void setupUi();
    void render();
    QImage drawPage() const;
    void applyFit();

    Document document_;
    int page_ = 0;
    double zoom_ = 1.0;
    Fit fit_ = Fit::PageWidth;
    QScrollArea* scroll_ = nullptr;
    PageView* view_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QAction* first_ = nullptr;
    QAction* prior_ = nullptr;
    QAction* next_ = nullptr;
    QAction* last_ = nullptr;
};

}  // namespace report
