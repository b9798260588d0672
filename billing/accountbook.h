#pragma once

// The account book the practice keeps of what it spends and of its other
// income: one screen laid out alike for both, over a table of accounts
// (suppliers, income sources) and a table of their lines, with the
// account's totals, the lines' editor with its pick lists, and the period
// report and period grid. The expenditure and income screens say what
// differs in an AccountBookSetup and add their own panel.

#include "billing/booklines.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/modal.h"

#include <QDate>
#include <QDialog>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
namespace db {
class DateEdit;
class FieldBinding;
class Navigator;
}
namespace grid {
class DataGrid;
}

namespace billing {

// A pick list of the line editor: its table and its one text column.
struct PickList {
    const char* table;
    const char* column;
};

struct AccountBookSetup {
    const char* caption;
    const char* helpTopic;
    // The accounts: table, key, the columns an edit writes, what one is
    // called in messages ("supplier") and the grid's caption of the name.
    const char* accountTable;
    const char* accountKey;
    QStringList accountColumns;
    const char* accountKind;
    const char* nameCaption;
    const char* accountHeading;  // above the accounts; empty: none
    const char* totalsHeading;
    // The lines: table, the columns an edit writes (a new line also its
    // account), and what one is called in messages ("expenditure line").
    const char* linesTable;
    QStringList lineColumns;
    const char* lineKind;
    PickList categories;
    PickList descriptions;
    const char* lineHeading;  // above the line editor; empty: none
    const char* descriptionLabel;
    const char* vatLabel;
    // The period: its heading (empty: none), the two dates' labels and the
    // report's button.
    const char* periodHeading;
    const char* fromLabel;
    const char* toLabel;
    const char* reportButton;
    // The lines' grid: heading, layout key, columns (field, caption) and
    // its footers.
    const char* linesGridHeading;
    const char* layoutKey;
    std::vector<std::pair<const char*, const char*>> lineGridColumns;
    // The book's own windows: the pick lists' editors, the period report
    // and the period grid (see the helpers below).
    std::unique_ptr<QDialog> (*categoryEditor)(QWidget* parent);
    std::unique_ptr<QDialog> (*descriptionEditor)(QWidget* parent);
    void (*previewReport)(QWidget* parent, const QDate& from, const QDate& to);
    void (*showPeriodGrid)(QWidget* parent, const QDate& from, const QDate& to);
};

template <class Window>
std::unique_ptr<QDialog> makeWindow(QWidget* parent)
{
    return std::make_unique<Window>(parent);
}

template <class Report>
void previewPeriodReport(QWidget* parent, const QDate& from, const QDate& to)
{
    Report report;
    report.PeriodFrom = from;
    report.PeriodTo = to;
    report.Preview(parent);
}

template <class Grid>
void showPeriodGrid(QWidget* parent, const QDate& from, const QDate& to)
{
    Grid grid(parent);
    grid.PeriodFrom = from;
    grid.PeriodTo = to;
    ui::execModal(grid);
}

class TAccountBook : public QDialog {
    Q_OBJECT

public:
    ~TAccountBook() override;

    db::Transaction IBTransaction1;  // accounts, pick lists and totals
    db::Transaction IBTransaction2;  // lines
    db::Query accounts;
    db::Query lines;
    db::Query categories;
    db::Query descriptions;
    db::Query methods;
    db::Query totals;

    db::Navigator* AccountNavigator = nullptr;
    QLineEdit* Search = nullptr;
    grid::DataGrid* AccountGrid = nullptr;
    QLabel* TotalLabel = nullptr;
    QLabel* ExVatLabel = nullptr;
    QLabel* VatLabel = nullptr;

    db::Navigator* LineNavigator = nullptr;
    db::DateEdit* DateEdit = nullptr;
    QComboBox* CategoryCombo = nullptr;
    QToolButton* CategoryButton = nullptr;  // "+"
    QComboBox* DescriptionCombo = nullptr;
    QToolButton* DescriptionButton = nullptr;  // "+"
    QLineEdit* ReferenceEdit = nullptr;
    QLineEdit* AmountEdit = nullptr;
    QLineEdit* VatEdit = nullptr;
    QLineEdit* QuantityEdit = nullptr;
    QComboBox* MethodCombo = nullptr;
    QLineEdit* ChequeEdit = nullptr;

    QDateEdit* PeriodFrom = nullptr;
    QDateEdit* PeriodTo = nullptr;
    QPushButton* ReportButton = nullptr;
    QPushButton* AllButton = nullptr;
    grid::DataGrid* LineGrid = nullptr;

    // "Search": the first account whose name begins with the text.
    void SearchChange(const QString& text);
    // The report and the period grid for the period.
    void ReportClick();
    void AllClick();
    // The "+" buttons: the pick list's editor, then every list read again.
    void CategoryPlusClick();
    void DescriptionPlusClick();

    // The account shown (its key); 0 when there is none.
    int currentAccount() const;
    // The totals as the screen shows them.
    BookTotals shownTotals() const { return shown_; }

protected:
    TAccountBook(const AccountBookSetup& setup, QWidget* parent);

    // What a screen adds to an account, and to a line, before it is
    // posted (a line's account, quantity and total are set already).
    virtual void completeAccount(db::Query&, bool /*inserting*/) {}
    virtual void completeLine(db::Query&, bool /*inserting*/) {}
    // The screen is closing, everything saved.
    virtual void closing() {}
    // Whether an account or line may be changed now; a screen that says no
    // tells the user why.
    virtual bool mayEdit() { return true; }

    // Opens every list, on the remembered account and line.
    void openAll();
    // The lines and totals of the current account again.
    void reopenLines();
    // Commits the lines' transaction and reads them again.
    void commitLines();

    // Under the totals, for the screen's own controls.
    QVBoxLayout* sidePanel_ = nullptr;
    const AccountBookSetup& setup() const { return setup_; }

    void done(int result) override;

private:
    void setupQueries();
    QString lineColumns() const;
    void setupLineRules();
    void setupUi();
    QWidget* accountPanel();
    QWidget* linePanel();
    QWidget* periodPanel();
    void fillPickList(db::Query& list, const char* column, QComboBox* combo);
    void refuseOrphanLine();
    void refuseAccountWithLines(db::Query& account);
    void commitAccounts();
    void openPickListEditor(std::unique_ptr<QDialog> editor);
    void showTotals();
    bool periodChosen(QDate& from, QDate& to);

    AccountBookSetup setup_;
    BookTotals shown_;
    std::vector<db::FieldBinding*> pickBindings_;
    int openedFor_ = -1;  // the account the lines were opened for
};

// Asks whether an account may be deleted: not while it has lines (they
// would be left without an account, hidden from the reports). Counts on
// the transaction given; refuses with a message and answers false.
bool mayDeleteAccount(db::Transaction& transaction, const AccountBookSetup& setup, int account);

}  // namespace billing
