#pragma once

#include <QDate>
#include <QLineEdit>

namespace db {

// A date editor that may hold no date: the date is typed as dd/MM/yyyy (a
// one-digit day or month is taken too; digits typed on fill the day, the
// month and the year in turn, the separators put in for them), and emptying
// the text, or its clear button, leaves it without one. Text that is not yet a whole date is put
// back to the last date when the editor loses focus, unless the editor
// refuses it (setRefuseInvalid): then it says so and keeps the focus.
class DateEdit : public QLineEdit {
    Q_OBJECT

public:
    static QString format() { return QStringLiteral("dd/MM/yyyy"); }

    explicit DateEdit(QWidget* parent = nullptr);

    QDate date() const { return date_; }  // null when empty
    void setDate(const QDate& date);

    void setRefuseInvalid(bool refuse) { refuseInvalid_ = refuse; }
    // True when the text is empty or a whole date. Otherwise, when refusing,
    // shows an error box naming the text, takes the focus back and returns false.
    bool checkInput();

signals:
    // The user typed a whole date, or emptied the editor (a null date).
    void dateEdited(const QDate& date);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void textTyped(const QString& text);

    QDate date_;
    bool refuseInvalid_ = false;
};

}  // namespace db
