#pragma once

// The pick lists of the account books' line editor: expenditure and income
// categories and descriptions. Each is one small editor over its one-column
// table; every post and every delete is committed at once.

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
namespace db {
class Navigator;
}
namespace grid {
class DataGrid;
}

namespace billing {

struct BookListSetup {
    const char* caption;
    const char* table;  // its text column has the table's name
    const char* editLabel;
    const char* noun;         // in the buttons' hints: "category description"
    const char* changedText;  // the question on closing with a change: "Category information has changed"
    const char* gridCaption;  // the list's column
    bool refreshButton;
};

class TBookListEditor : public QDialog {
    Q_OBJECT

public:
    ~TBookListEditor() override;

    db::Transaction IBTransaction1;
    db::Query list;

    db::Navigator* Navigator = nullptr;
    QLineEdit* Edit = nullptr;
    grid::DataGrid* Grid = nullptr;
    QPushButton* CloseButton = nullptr;

    // The close button and Esc: a change not saved yet is saved, dropped or
    // kept open, as the user answers.
    void reject() override;

protected:
    TBookListEditor(const BookListSetup& setup, QWidget* parent);

    void done(int result) override;

private:
    void setupUi();
    void openList();
    void commitList();

    const BookListSetup& setup_;
};

// "Expenditure Categories".
class TExpCatForm : public TBookListEditor {
    Q_OBJECT
public:
    explicit TExpCatForm(QWidget* parent = nullptr);
};

// "Expenditure Descriptions".
class TExpDesForm : public TBookListEditor {
    Q_OBJECT
public:
    explicit TExpDesForm(QWidget* parent = nullptr);
};

// "Income Categories".
class TIncCatForm : public TBookListEditor {
    Q_OBJECT
public:
    explicit TIncCatForm(QWidget* parent = nullptr);
};

// "Income Descriptions".
class TIncDesForm : public TBookListEditor {
    Q_OBJECT
public:
    explicit TIncDesForm(QWidget* parent = nullptr);
};

}  // namespace billing
