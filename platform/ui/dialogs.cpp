/*
 * Turns each request for a message, question, text or path into a Box, sends it through the
 * virtual show() and unpacks the Reply. QtDialogs picks a QMessageBox, QInputDialog or QFileDialog
 * by the box's kind, while dialogs() decides which instance callers get: the unattended one first,
 * then an installed one, then Qt's. Another implementation of show() must keep the reply
 * conventions the wrappers rely on, above all an empty text for a cancelled chooser.
 */
#include "platform/ui/dialogs.h"

#include "platform/ui/sessionend.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include <utility>

namespace ui {

QString displayText(const QString& text)
{
    QString shown = text;
    // Pairs go first: were each "\r" replaced before them, "a\r\nb" would become "a\n\nb", with a
    // blank line too many.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

namespace {

Box makeBox(BoxKind kind, const QString& caption, const QString& text)
{
    Box box;
    box.kind = kind;
    box.caption = caption;
    box.text = text;
    return box;
}

// File and folder choosers show their caption as their only text.
Box chooserBox(BoxKind kind, const QString& caption, const QString& start, const QString& filter = {})
{
    Box box = makeBox(kind, caption, caption);
    box.initial = start;
    box.filter = filter;
    return box;
}

}  // namespace

void Dialogs::message(const QString& text, const QString& caption)
{
    show(makeBox(BoxKind::Message, caption, text));
}

void Dialogs::info(const QString& text, const QString& caption)
{
    show(makeBox(BoxKind::Info, caption, text));
}

void Dialogs::warning(const QString& text, const QString& caption)
{
    show(makeBox(BoxKind::Warning, caption, text));
}

void Dialogs::error(const QString& text, const QString& caption)
{
    show(makeBox(BoxKind::Error, caption, text));
}

Answer Dialogs::question(const QString& text, Buttons buttons, const QString& caption)
{
    Box box = makeBox(BoxKind::Question, caption, text);
    box.buttons = buttons;
    return show(box).answer;
}

Answer Dialogs::questionDefaultNo(const QString& text, const QString& caption)
{
    Box box = makeBox(BoxKind::Question, caption, text);
    box.buttons = Buttons::YesNo;
    box.defaultAnswer = Answer::No;
    return show(box).answer;
}

TextInput Dialogs::inputText(const QString& caption, const QString& prompt, const QString& initial)
{
    Box box = makeBox(BoxKind::InputText, caption, prompt);
    box.initial = initial;
    const Reply reply = show(box);
    const bool accepted = reply.answer == Answer::Ok;
    // The preset comes back on any answer but Ok, whatever text the reply carries.
    return {accepted, accepted ? reply.text : initial};
}

QString Dialogs::openFile(const QString& caption, const QString& directory, const QString& filter)
{
    // The answer is not looked at: a cancel shows only as an empty text, so show() must leave the
    // text empty then.
    return show(chooserBox(BoxKind::OpenFile, caption, directory, filter)).text;
}

QString Dialogs::saveFile(const QString& caption, const QString& path, const QString& filter,
                          const QString& defaultSuffix)
{
    Box box = chooserBox(BoxKind::SaveFile, caption, path, filter);
    box.defaultSuffix = defaultSuffix;
    return show(box).text;
}

QString Dialogs::chooseFolder(const QString& caption, const QString& directory)
{
    return show(chooserBox(BoxKind::ChooseFolder, caption, directory)).text;
}

namespace {

// Null when none of the program's windows is active; the box then opens without a parent.
QWidget* parentWindow()
{
    return QApplication::activeWindow();
}

QString captionFor(const Box& box)
{
    if (!box.caption.isEmpty())
        return box.caption;
    switch (box.kind) {
    case BoxKind::Info:
        return QObject::tr("Information");
    case BoxKind::Warning:
        return QObject::tr("Warning");
    case BoxKind::Error:
        return QObject::tr("Error");
    case BoxKind::Question:
        return QObject::tr("Confirm");
    // Plain messages and text prompts without a caption end up here.
    default:
        return QGuiApplication::applicationDisplayName();
    }
}

QMessageBox::Icon iconFor(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Info:
        return QMessageBox::Information;
    case BoxKind::Warning:
        return QMessageBox::Warning;
    case BoxKind::Error:
        return QMessageBox::Critical;
    case BoxKind::Question:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButtons standardButtons(Buttons buttons)
{
    switch (buttons) {
    case Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::YesCancel:
        return QMessageBox::Yes | QMessageBox::Cancel;
    case Buttons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

// "Kestrix files|*.GDB;*.FDB" (pairs of caption and patterns) becomes Qt's
// "Kestrix files (*.GDB *.FDB)"; a filter without "|" is taken as Qt's.
QString qtFilter(const QString& filter)
{
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    // Parts alternate between caption and patterns: "Data|*.a;*.b|All|*.*" gives "Data (*.a
    // *.b);;All (*)". The bound on i + 1 drops a last caption that has no patterns after it. "*.*"
    // is cut to "*" because as a wildcard it would demand a dot in the name.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ').replace(QStringLiteral("*.*"), QStringLiteral("*"));
        entries << parts[i] + QStringLiteral(" (") + patterns + u')';
    }
    return entries.join(QStringLiteral(";;"));
}

Reply showMessageBox(const Box& box)
{
    QMessageBox dialog(iconFor(box.kind), captionFor(box), displayText(box.text), standardButtons(box.buttons),
                       parentWindow());
    // Texts come from users, files, databases and other stations: never markup.
    dialog.setTextFormat(Qt::PlainText);
    // Only a default of No is passed on; otherwise QMessageBox picks the default button itself.
    if (box.kind == BoxKind::Question && box.defaultAnswer == Answer::No)
        dialog.setDefaultButton(QMessageBox::No);
    dialog.exec();
    // The clicked button is mapped back to an Answer; anything outside the three cases counts as
    // Ok, which is what a box with the single Ok button gives.
    switch (dialog.standardButton(dialog.clickedButton())) {
    case QMessageBox::Yes:
        return {Answer::Yes, {}};
    case QMessageBox::No:
        return {Answer::No, {}};
    case QMessageBox::Cancel:
        return {Answer::Cancel, {}};
    default:
        return {Answer::Ok, {}};
    }
}

Reply showInputText(const Box& box)
{
    QInputDialog dialog(parentWindow());
    dialog.setWindowTitle(captionFor(box));
    dialog.setLabelText(displayText(box.text));
    dialog.setTextValue(box.initial);
    if (dialog.exec() != QDialog::Accepted)
        return {Answer::Cancel, box.initial};
    return {Answer::Ok, dialog.textValue()};
}

Reply showChooser(const Box& box)
{
    QFileDialog dialog(parentWindow(), box.caption, box.initial, qtFilter(box.filter));
    // A name to save under need not exist yet, so no file mode is set for it; opening needs an
    // existing file and a folder choice a directory.
    if (box.kind == BoxKind::SaveFile) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Callers ask their own overwrite question.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(box.defaultSuffix);
    } else {
        dialog.setFileMode(box.kind == BoxKind::ChooseFolder ? QFileDialog::Directory : QFileDialog::ExistingFile);
    }
    // Acceptance without a selected path counts as a cancel, which also keeps constFirst() off an
    // empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {Answer::Cancel, {}};
    return {Answer::Ok, dialog.selectedFiles().constFirst()};
}

class QtDialogs : public Dialogs {
public:
    Reply show(const Box& box) override
    {
        switch (box.kind) {
        case BoxKind::InputText:
            return showInputText(box);
        case BoxKind::OpenFile:
        case BoxKind::SaveFile:
        case BoxKind::ChooseFolder:
            return showChooser(box);
        default:
            return showMessageBox(box);
        }
    }
};

// Not owned: whoever installs an instance must keep it alive until it is replaced. Null stands for
// Qt's dialogs.
Dialogs* installed = nullptr;

}  // namespace

Dialogs& dialogs()
{
    static QtDialogs qtDialogs;
    // Tested on every call and before the installed instance, so once the session is ending or
    // work is abandoned even that one is passed over. A reference fetched earlier is not
    // redirected.
    if (unattended())
        return unattendedDialogs();
    return installed ? *installed : qtDialogs;
}

// Passing the returned pointer back in restores the earlier state, null included.
Dialogs* setDialogs(Dialogs* dialogs)
{
    return std::exchange(installed, dialogs);
}

}  // namespace ui
