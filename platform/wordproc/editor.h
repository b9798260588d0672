#pragma once

// The word-processor control: a rich-text edit over an rtf::Document with a
// tab strip for its body, header and footer, spelling as you type, and the
// formatting, inserting and layout operations a letters or notes window
// puts on its menus and toolbar. What it reads and writes is RTF (HTML and
// plain text by file name), through platform/rtf.

#include "platform/rtf/document.h"

#include <QString>
#include <QWidget>

#include <memory>

class QTabBar;
class QTextCharFormat;
class QTextEdit;

namespace spelling {
class Highlighter;
class Speller;
}

namespace wordproc {

class Editor : public QWidget {
    Q_OBJECT

public:
    explicit Editor(QWidget* parent = nullptr);
    ~Editor() override;

    rtf::Document& document() { return document_; }
    const rtf::Document& document() const { return document_; }
    QTextEdit* textEdit() const { return edit_; }
    QTabBar* partTabs() const { return tabs_; }

    enum class Part { Body, Header, Footer };
    Part part() const { return part_; }
    void showPart(Part part);

    // The file the document was loaded from or saved to; empty for a new
    // document.
    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }

    // Loads a file (format by content); the document is then unchanged. On
    // failure the document stays as it was and `error` says why.
    bool load(const QString& path, QString* error = nullptr);
    // The two steps of a load, for a text worked on before it is shown:
    // reads a file into `read`, a document apart set up as this one (page,
    // tab stop, font), and puts `read` in place of the document shown,
    // unchanged and named `fileName`.
    bool readApart(const QString& path, rtf::Document& read, QString* error = nullptr) const;
    void takeDocument(rtf::Document& read, const QString& fileName);
    // Saves under `path` (format by name); the document is then unchanged
    // and named `path`. On failure nothing changes and `error` says why.
    bool save(const QString& path, QString* error = nullptr);
    // Empties the document (keeping its page) and forgets its file name.
    void clear();
    // Takes a new document as the control was made with: no text, pictures,
    // information or undo steps of the last one, its page and file name
    // forgotten, the body shown.
    void renew();
    // Inserts a file's text (body only) at the cursor.
    bool insertFile(const QString& path, QString* error = nullptr);
    // Reads or writes the header or footer alone as an RTF file.
    bool loadPart(Part part, const QString& path, QString* error = nullptr);
    bool savePart(Part part, const QString& path, QString* error = nullptr);

    bool isModified() const { return document_.isModified(); }
    void setModified(bool modified);
    // After the document's texts were replaced wholesale (a merge): the
    // edit shows them again and the spelling is looked at afresh.
    void documentReplaced();

    // Formatting of the selection or the word at the cursor.
    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    void setFontFamily(const QString& family);
    void setFontSize(double points);
    void setAlignment(Qt::Alignment alignment);
    void toggleBullets();
    void mergeCharFormat(const QTextCharFormat& format);

    // Inserting at the cursor.
    void insertTable(int rows, int columns);
    // Inserts an image file as a picture; false when the file is no picture.
    bool insertPicture(const QString& path, QString* error = nullptr);
    void insertField(const QString& instruction);
    void insertText(const QString& text);

    // The dialogs, each through ui::execModal.
    void fontDialog();
    void paragraphDialog();
    void tabStopsDialog();
    void pageLayoutDialog();
    void tableDialog();
    void symbolDialog();

    // Spelling: the dialog over the part shown, and underlining as typed.
    void checkSpelling();
    void setSpellingUnderlined(bool on);
    void setSpeller(spelling::Speller* speller);  // nullptr: the program's

    // Views.
    void setPageWidthWrap(bool on);  // lines break as on the page
    void setWordWrap(bool on);
    void setParagraphSymbols(bool on);
    bool pageWidthWrap() const { return pageWidth_; }

signals:
    void modificationChanged(bool modified);
    void partChanged(wordproc::Editor::Part part);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTextDocument* text(Part part) const;
    static void giveUsualFont(rtf::Document& document);
    void attachHighlighters();
    void applyWrap();
    void showContextMenu(const QPoint& position);
    spelling::Speller& speller() const;

    rtf::Document document_;
    QTextEdit* edit_ = nullptr;
    QTabBar* tabs_ = nullptr;
    Part part_ = Part::Body;
    QString fileName_;
    bool pageWidth_ = true;
    bool wordWrap_ = true;
    bool spellingOn_ = true;
    spelling::Speller* speller_ = nullptr;
    std::vector<std::unique_ptr<spelling::Highlighter>> highlighters_;
};

}  // namespace wordproc
