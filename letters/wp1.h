#pragma once

#include "letters/merge.h"
#include "platform/db/transaction.h"

#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QTextCharFormat;
class QMenuBar;
class QToolBar;

namespace rtf {
class Document;
}
namespace wordproc {
class Editor;
}

// "WordVorn", the letters window: every letter is written, merged, viewed
// and saved here. The opener sets the inputs between creating and showing
// it: `TemplateFile` (relative to the program folder; empty merges nothing)
// and the merge values. A new letter saved while a client is current is
// recorded for the client in LETTER.
class TWPForm : public QDialog {
    Q_OBJECT

public:
    explicit TWPForm(QWidget* parent = nullptr);
    ~TWPForm() override;

    // Inputs.
    QString TemplateFile;
    letters::LetterMerge Values;  // the client, GP, health-company, group and amount placeholders
    int ConsultantNumber = 0;
    int PractitionerNumber = 0;
    // The client whose details a client letter holds; it is recorded for
    // that client even when another has been made current meanwhile. 0 for
    // other letters, recorded for whoever is current.
    int LetterAccount = 0;

    wordproc::Editor* WPRichText1 = nullptr;
    rtf::Document& document();
    const QString& fileName() const;

    // Told as a letters window closes for good, modal or not: as it is
    // destroyed, or as it is emptied to be kept for the next letter (set by
    // the letters' wiring: the main window then forgets the window it holds).
    static std::function<void(TWPForm*)> Closed;

    // Makes a closed window as a new one for the next letter: nothing of
    // the last letter stays (text, file name, client, merge values, undo
    // steps, views), and the main window is told it closed.
    void emptyForNextLetter();

    // Loads a stored letter or a template; it shows unchanged.
    bool LoadFile(const QString& path);
    // Merges `TemplateFile` with the values (run at the first activation).
    void ThisIsALetter();

    // Menu commands.
    void New1Click();
    void Open1Click();
    bool Save1Click();
    bool SaveAs1Click();
    void InsertFile1Click();
    void DocumentDescription1Click();
    void SavePart(int part);
    void LoadPart(int part);
    void PrintDirect();
    void PrintWithDialog();
    void PrintPageRange();
    void Preview1Click();
    void CreateObjectFromFile();
    void InsertGraphic();
    void StylesClick();

    void reject() override;

    db::Transaction IBTransaction1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setupUi();
    // The page, tab stop and header-and-footer choice a letter starts with.
    void giveLetterPage();
    void commitOpenWork();
    void buildMenus(QMenuBar* bar);
    void buildToolBar(QToolBar* bar);
    void FormActivate();
    bool FormCloseQuery();
    // Saves the text: under its name, or under one asked for when it has
    // none or `askName`. False when cancelled or failed (the text stays).
    bool saveDocument(bool askName);
    // After a save: records a new letter for its client (LetterAccount) or
    // the current one.
    void recordLetter(bool hadFileBefore);
    // "Document Information" over the document's title, comment and
    // subject; true when they were changed with OK.
    bool editDocumentInfo();
    // Whether the text has a file of its own: one it was read from or saved
    // to. A file deleted meanwhile still counts, so a letter is recorded
    // once however its file fares while the window is open.
    bool hasFile() const;
    // The toolbar's font and size boxes show the font of `format`.
    void showFont(const QTextCharFormat& format);
    void readMergeSources();
    QString askFileName(const QString& caption, bool forSaving, const QString& filter);

    db::Transaction mergeReads_;  // the practice, practitioner and consultant of a merge
    bool firstActivation_ = true;
    QComboBox* fontBox_ = nullptr;
    QComboBox* sizeBox_ = nullptr;
    QString startFolder_;
    QAction* undo_ = nullptr;
    // The view choices of the menus, each back to its first state for a new letter.
    QList<std::pair<QAction*, bool>> viewChoices_;
};
