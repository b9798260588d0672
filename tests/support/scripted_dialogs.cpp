/*
 * Stands in for the program's dialogs: each box shown is recorded, compared with the front of a
 * queue of expectations and answered from it. The expect functions fill the queue through one
 * push, show() consumes it, and verifyDone() reports what is left. Faults go to a replaceable
 * handler, and the flow under test still gets a reply, so it can run on to its end.
 */
#include "scripted_dialogs.h"

#include <QTest>

namespace kxtest {

void failTest(const QString& message)
{
    // The reported position is this line, not the test's, so the message itself has to tell which
    // box was at fault.
    QTest::qFail(message.toUtf8().constData(), __FILE__, __LINE__);
}

TextMatch TextMatch::startsWith(const QString& text)
{
    return TextMatch(text, Mode::Prefix);
}

TextMatch TextMatch::any()
{
    return TextMatch(QString(), Mode::Any);
}

// Comparison is case-sensitive. With the prefix "Delete", the text "Delete this row?" matches and
// "delete" does not.
bool TextMatch::matches(const QString& text) const
{
    switch (mode_) {
    case Mode::Exact:
        return text == text_;
    case Mode::Prefix:
        return text.startsWith(text_);
    case Mode::Any:
        break;
    }
    return true;
}

// An exact text reads "Save", a prefix reads "Save...", so a failure message shows which rule was
// applied.
QString TextMatch::describe() const
{
    switch (mode_) {
    case Mode::Exact:
        return u'"' + text_ + u'"';
    case Mode::Prefix:
        return u'"' + text_ + QStringLiteral("...\"");
    case Mode::Any:
        break;
    }
    return QStringLiteral("(any text)");
}

QString kindName(ui::BoxKind kind)
{
    switch (kind) {
    case ui::BoxKind::Message:
        return QStringLiteral("plain message box");
    case ui::BoxKind::Info:
        return QStringLiteral("information box");
    case ui::BoxKind::Warning:
        return QStringLiteral("warning box");
    case ui::BoxKind::Error:
        return QStringLiteral("error box");
    case ui::BoxKind::Question:
        return QStringLiteral("question");
    case ui::BoxKind::InputText:
        return QStringLiteral("text prompt");
    case ui::BoxKind::OpenFile:
        return QStringLiteral("open-file chooser");
    case ui::BoxKind::SaveFile:
        return QStringLiteral("save-file chooser");
    case ui::BoxKind::ChooseFolder:
        return QStringLiteral("folder chooser");
    }
    return QStringLiteral("box");
}

QString describe(const ui::Box& box)
{
    return kindName(box.kind) + QStringLiteral(" \"") + box.text + u'"';
}

namespace {

// Tells whether a button set contains an answer. Yes is in each set except Ok alone; No and Cancel
// are each in two, so YesCancel offers no No.
bool offers(ui::Buttons buttons, ui::Answer answer)
{
    switch (answer) {
    case ui::Answer::Ok:
        return buttons == ui::Buttons::Ok;
    case ui::Answer::Yes:
        return buttons != ui::Buttons::Ok;
    case ui::Answer::No:
        return buttons == ui::Buttons::YesNo || buttons == ui::Buttons::YesNoCancel;
    case ui::Answer::Cancel:
        return buttons == ui::Buttons::YesNoCancel || buttons == ui::Buttons::YesCancel;
    }
    return false;
}

// What a user who did not know what to do would answer.
ui::Reply cautiousReply(const ui::Box& box)
{
    switch (box.kind) {
    case ui::BoxKind::Question:
        return {offers(box.buttons, ui::Answer::Cancel) ? ui::Answer::Cancel : ui::Answer::No, {}};
    case ui::BoxKind::InputText:
    case ui::BoxKind::OpenFile:
    case ui::BoxKind::SaveFile:
    case ui::BoxKind::ChooseFolder:
        return {ui::Answer::Cancel, {}};
    default:
        return {ui::Answer::Ok, {}};
    }
}

// Every test process starts with a script that expects nothing, so that a box
// no test prepared for fails that test instead of waiting for a click.
ScriptedDialogs strictByDefault;

}  // namespace

// Installing returns the dialogs that were active, kept here for the destructor. Instances
// therefore nest like a stack and must be destroyed in reverse order of creation.
ScriptedDialogs::ScriptedDialogs() : previous_(ui::setDialogs(this))
{
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Leftovers are reported while this object and its failure handler are still whole.
    verifyDone();
    ui::setDialogs(previous_);
}

ScriptedDialogs& ScriptedDialogs::push(Expectation expectation)
{
    expected_.push_back(std::move(expectation));
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expect(ui::BoxKind kind, const TextMatch& text)
{
    return push({kind, text, {ui::Answer::Ok, {}}, std::nullopt});
}

ScriptedDialogs& ScriptedDialogs::expectQuestion(const TextMatch& text, ui::Answer answer,
                                                 std::optional<ui::Buttons> buttons)
{
    return push({ui::BoxKind::Question, text, {answer, {}}, buttons});
}

ScriptedDialogs& ScriptedDialogs::expectInput(const TextMatch& prompt, std::optional<QString> reply)
{
    // An empty string is still a reply: it confirms the prompt with no text. Only a missing value
    // cancels.
    const ui::Answer answer = reply ? ui::Answer::Ok : ui::Answer::Cancel;
    return push({ui::BoxKind::InputText, prompt, {answer, reply.value_or(QString())}, std::nullopt});
}

ScriptedDialogs& ScriptedDialogs::expectChooser(ui::BoxKind kind, const QString& path, const TextMatch& caption)
{
    const ui::Answer answer = path.isEmpty() ? ui::Answer::Cancel : ui::Answer::Ok;
    return push({kind, caption, {answer, path}, std::nullopt});
}

// Returns the first difference found, or nothing when the box fits. Kind and text come first,
// since the button checks make sense only for the right question.
std::optional<QString> ScriptedDialogs::mismatch(const Expectation& expected, const ui::Box& box) const
{
    const QString wanted = kindName(expected.kind) + u' ' + expected.text.describe();
    if (box.kind != expected.kind || !expected.text.matches(box.text))
        return QStringLiteral("Expected %1 but the program showed %2").arg(wanted, describe(box));
    if (box.kind != ui::BoxKind::Question)
        return std::nullopt;
    // Without scripted buttons, any set is accepted here, but the answer must still be among those
    // offered.
    if (expected.buttons && *expected.buttons != box.buttons)
        return QStringLiteral("The %1 offers other buttons than expected").arg(wanted);
    // Catches a mistake in the script itself, such as answering No to a box that has only Yes and
    // Cancel.
    if (!offers(box.buttons, expected.reply.answer))
        return QStringLiteral("The scripted answer to %1 is not one of its buttons").arg(wanted);
    return std::nullopt;
}

ui::Reply ScriptedDialogs::show(const ui::Box& box)
{
    // Recorded before any check, so boxes() also holds the unexpected ones.
    boxes_ << box;
    if (expected_.empty()) {
        fail_(QStringLiteral("Unexpected ") + describe(box));
        return cautiousReply(box);
    }
    // A mismatch leaves the expectation in the queue. If A is expected and X shows first, X fails
    // and a later A is still met.
    if (const auto fault = mismatch(expected_.front(), box)) {
        fail_(*fault);
        return cautiousReply(box);
    }
    // The reply is copied because pop_front() destroys the expectation that holds it.
    const ui::Reply reply = expected_.front().reply;
    expected_.pop_front();
    return reply;
}

// Empties the queue as it reports, so a test may call this early and the destructor will not
// report the same expectations again.
void ScriptedDialogs::verifyDone()
{
    while (!expected_.empty()) {
        const Expectation& unmet = expected_.front();
        fail_(QStringLiteral("Expected %1 %2, which never showed").arg(kindName(unmet.kind), unmet.text.describe()));
        expected_.pop_front();
    }
}

}  // namespace kxtest
