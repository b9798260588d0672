#include "platform/db/dateedit.h"

#include "platform/ui/dialogs.h"

#include <QFocusEvent>
#include <QRegularExpression>
#include <QTimer>
#include <QValidator>

namespace db {

namespace {

// A whole date: day and month of one or two digits, a four-digit year.
QDate parseDate(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d{4}$"));
    return whole.match(text).hasMatch() ? QDate::fromString(text, QStringLiteral("d/M/yyyy")) : QDate();
}

// Lets through only what can still become a date (or nothing at all).
// Digits fill the day, the month and the year in turn: a third digit of the
// day or the month starts the next part, as if its separator had been typed.
class DateValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& cursor) const override
    {
        static const QRegularExpression partial(QStringLiteral("^\\d{0,2}(/\\d{0,2}(/\\d{0,4})?)?$"));
        fillParts(input, cursor);
        if (input.isEmpty() || parseDate(input).isValid())
            return Acceptable;
        return partial.match(input).hasMatch() ? Intermediate : Invalid;
    }

private:
    static void fillParts(QString& input, int& cursor)
    {
        QString filled;
        int part = 0;
        int digits = 0;  // in the current part
        int cursorAfter = cursor;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c == QLatin1Char('/')) {
                ++part;
                digits = 0;
            } else if (c.isDigit() && part < 2 && digits == 2) {
                filled += QLatin1Char('/');
                if (i < cursor)
                    ++cursorAfter;
                ++part;
                digits = 1;
            } else if (c.isDigit()) {
                ++digits;
            }
            filled += c;
        }
        input = filled;
        cursor = cursorAfter;
    }
};

}  // namespace

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new DateValidator(this));
    setClearButtonEnabled(true);
    setPlaceholderText(QStringLiteral("dd/mm/yyyy"));
    connect(this, &QLineEdit::textEdited, this, &DateEdit::textTyped);
    connect(this, &QLineEdit::editingFinished, this, [this] { setDate(date_); });
}

void DateEdit::setDate(const QDate& date)
{
    date_ = date.isValid() ? date : QDate();
    const QString text = date_.isValid() ? date_.toString(format()) : QString();
    if (this->text() != text)
        setText(text);
}

void DateEdit::textTyped(const QString& text)
{
    const QDate date = parseDate(text);
    if (!text.isEmpty() && !date.isValid())
        return;  // not a whole date yet
    date_ = date;
    emit dateEdited(date_);
}

bool DateEdit::checkInput()
{
    if (hasAcceptableInput() || !refuseInvalid_)
        return true;
    ui::dialogs().error(QStringLiteral("'%1' is not a valid date").arg(text()));
    setFocus();
    selectAll();
    return false;
}

void DateEdit::focusOutEvent(QFocusEvent* event)
{
    // Leaving for another window or a menu is not leaving the editor.
    const bool leaving = event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
    if (!hasAcceptableInput() && !refuseInvalid_)
        setDate(date_);
    QLineEdit::focusOutEvent(event);
    if (!hasAcceptableInput() && refuseInvalid_ && leaving) {
        // Asked once the focus has settled, so that it can be taken back.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                checkInput();
        });
    }
}

}  // namespace db
