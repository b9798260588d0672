#pragma once

#include <QString>

namespace ui {

enum class BoxKind {
    Message,  // a plain box: no icon, the program's name as caption
    Info,
    Warning,
    Error,
    Question,
    InputText,
    OpenFile,
    SaveFile,
    ChooseFolder,
};

enum class Buttons { Ok, YesNo, YesNoCancel, YesCancel };
enum class Answer { Ok, Yes, No, Cancel };

// One box as the program asks for it.
struct Box {
    BoxKind kind = BoxKind::Info;
    QString caption;  // empty: the usual caption of the kind
    // The message, the input prompt, or for file and folder choosers their
    // caption. Exactly as the program gives it, "\r" line breaks included.
    QString text;
    Buttons buttons = Buttons::Ok;
    QString initial;  // input: the preset text; choosers: the start folder or file
    QString filter;   // choosers: "Kestrix files|*.GDB" or Qt's "Kestrix files (*.GDB)"
    QString defaultSuffix;  // save chooser: added to a name typed without one
    Answer defaultAnswer = Answer::Yes;  // questions: the button Enter presses
};

// How the user closed a box: the button, and the typed text or chosen path.
struct Reply {
    Answer answer = Answer::Ok;
    QString text;
};

struct TextInput {
    bool accepted = false;
    QString text;  // after Cancel: the preset text, as the original input box gave
};

// The text as shown: a "\r" (or "\r\n") is a line break.
QString displayText(const QString& text);

// Every message box, question, text prompt and file or folder choice of the
// program goes through the current instance, dialogs(); tests install a
// scripted one. Captions may be left empty for the usual one of the kind.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    void message(const QString& text, const QString& caption = {});
    void info(const QString& text, const QString& caption = {});
    void warning(const QString& text, const QString& caption = {});
    void error(const QString& text, const QString& caption = {});
    Answer question(const QString& text, Buttons buttons = Buttons::YesNo, const QString& caption = {});
    // A Yes/No question whose default button is No: for doing again what
    // looks done already, where a hurried Enter must do nothing.
    Answer questionDefaultNo(const QString& text, const QString& caption = {});
    TextInput inputText(const QString& caption, const QString& prompt, const QString& initial = {});
    // Each returns the chosen path, or an empty text when cancelled.
    QString openFile(const QString& caption, const QString& directory, const QString& filter = {});
    QString saveFile(const QString& caption, const QString& path, const QString& filter = {},
                     const QString& defaultSuffix = {});
    QString chooseFolder(const QString& caption, const QString& directory);

    // Shows the box and waits for the user.
    virtual Reply show(const Box& box) = 0;
};

// The installed instance; Qt's dialogs unless a test installed its own.
Dialogs& dialogs();
// Installs an instance (nullptr: Qt's dialogs again) and returns the one it replaces.
Dialogs* setDialogs(Dialogs* dialogs);

}  // namespace ui
