#pragma once

#include <QString>

#include <memory>

class QTextDocument;

namespace rtf {

// Lengths of the page are kept in twips (1/1440 inch), as RTF gives them.
struct PageSetup {
    int paperWidth = 11906;  // A4 portrait
    int paperHeight = 16838;
    int marginLeft = 1800;
    int marginRight = 1800;
    int marginTop = 1440;
    int marginBottom = 1440;
    int headerDistance = 720;  // from the paper's top edge to the header
    int footerDistance = 720;  // from the paper's bottom edge to the footer
    bool landscape = false;  // the width and height are then already the turned page's

    bool operator==(const PageSetup&) const = default;
};

// The document's information group.
struct DocumentInfo {
    QString title;
    QString subject;
    QString comment;
    QString author;
    QString keywords;

    bool operator==(const DocumentInfo&) const = default;
};

// On which pages the header and footer are printed.
enum class HeaderFooterPages { Never, AllPages, NotFirstPage, OnlyFirstPage };

// A word-processor document: the body, one header and one footer (each a
// QTextDocument of its own), the page, the information group and the default
// tab stop. Text lengths inside the QTextDocuments (indents, tab stops, table
// widths, picture sizes) are in pixels at 96 per inch, which is what Qt's
// layout scales to the screen or printer it draws on.
class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    QTextDocument* body() const { return body_.get(); }
    QTextDocument* header() const { return header_.get(); }
    QTextDocument* footer() const { return footer_.get(); }

    PageSetup page;
    DocumentInfo info;
    int defaultTab = 720;  // twips
    HeaderFooterPages headerFooterPages = HeaderFooterPages::AllPages;

    // Empties the body, header and footer and the information group; the
    // page, the tab stop and the header-and-footer choice stay.
    void clearText();
    // Whether any of the three texts was changed since the flag was last cleared.
    bool isModified() const;
    void setModified(bool modified);

    // Exchanges everything with `other`, texts included: a document read
    // apart, without a window following every insertion, takes the place of
    // one a window shows (which then shows the new texts again).
    void swap(Document& other);

    // Applies the default tab stop to the three texts' layout.
    void applyDefaultTab();

    // The width the text runs in between the margins, in document pixels.
    double textWidth() const;

private:
    std::unique_ptr<QTextDocument> body_;
    std::unique_ptr<QTextDocument> header_;
    std::unique_ptr<QTextDocument> footer_;
};

// Conversions between twips and document pixels (96 per inch: 15 twips each).
constexpr double TwipsPerPixel = 15.0;
inline double twipsToPixels(double twips) { return twips / TwipsPerPixel; }
inline int pixelsToTwips(double pixels) { return int(pixels * TwipsPerPixel + (pixels < 0 ? -0.5 : 0.5)); }

}  // namespace rtf
