#pragma once

#include "platform/ui/dialogs.h"

#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace kxtest {

// Reports a fault of the running test (QTest::qFail by default).
using FailureHandler = std::function<void(const QString& message)>;
void failTest(const QString& message);

// How an expected box's text must read: exactly, by its start, or anyhow.
class TextMatch {
public:
    TextMatch(const QString& text) : text_(text) {}
    TextMatch(const char* text) : text_(QString::fromUtf8(text)) {}
    static TextMatch startsWith(const QString& text);
    static TextMatch any();

    bool matches(const QString& text) const;
    QString describe() const;

private:
    enum class Mode { Exact, Prefix, Any };
    TextMatch(const QString& text, Mode mode) : text_(text), mode_(mode) {}

    QString text_;
    Mode mode_ = Mode::Exact;
};

// Dialogs for tests: records every box and answers from a queue of
// expectations, in order. A box nobody expected, or one that differs from
// the next expectation, fails the test and gets the most cautious answer
// (Cancel, else No; no text, no file). Installs itself for its lifetime; at
// the end an expectation left unmet fails the test.
class ScriptedDialogs : public ui::Dialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // A message, information, warning or error box.
    ScriptedDialogs& expect(ui::BoxKind kind, const TextMatch& text);
    // A question answered with `answer`; `buttons` checks the buttons offered.
    ScriptedDialogs& expectQuestion(const TextMatch& text, ui::Answer answer,
                                    std::optional<ui::Buttons> buttons = {});
    // A text prompt answered with `reply`, or cancelled when there is none.
    ScriptedDialogs& expectInput(const TextMatch& prompt, std::optional<QString> reply);
    // A file or folder chooser (matched by caption) answered with `path`;
    // an empty path cancels it.
    ScriptedDialogs& expectChooser(ui::BoxKind kind, const QString& path, const TextMatch& caption = TextMatch::any());

    // Every box shown, in order.
    const QList<ui::Box>& boxes() const { return boxes_; }
    // Expectations not yet met.
    qsizetype pending() const { return qsizetype(expected_.size()); }
    // Reports every unmet expectation now and forgets them.
    void verifyDone();

    void setFailureHandler(FailureHandler handler) { fail_ = std::move(handler); }

    ui::Reply show(const ui::Box& box) override;

private:
    struct Expectation {
        ui::BoxKind kind;
        TextMatch text;
        ui::Reply reply;
        std::optional<ui::Buttons> buttons;
    };

    ScriptedDialogs& push(Expectation expectation);
    std::optional<QString> mismatch(const Expectation& expected, const ui::Box& box) const;

    std::deque<Expectation> expected_;
    QList<ui::Box> boxes_;
    FailureHandler fail_ = failTest;
    ui::Dialogs* previous_ = nullptr;
};

// What a box looks like in a failure message: its kind and text.
QString describe(const ui::Box& box);
QString kindName(ui::BoxKind kind);

}  // namespace kxtest
