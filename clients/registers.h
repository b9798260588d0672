#pragma once

// The practice's registers that client records point to: consultants, GPs,
// health companies, groups, practitioners and referrers. Each is one
// editor window over its table, described by a RegisterDescription; the
// windows differ only where a register needs something of its own.

#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/navigator.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <vector>

class QAction;
class QHBoxLayout;
class QLineEdit;
class QToolButton;
class Tmainform;

namespace grid {
class ColumnChooser;
class DataGrid;
}

// A column the register's grid shows: the field, its caption and its width
// in pixels. Fields not listed are hidden.
struct RegisterColumn {
    const char* field;
    const char* caption;
    int width;
};

// What tells one register's editor from another's.
struct RegisterDescription {
    const char* windowClass;  // the editor's class name
    const char* caption;
    const char* table;
    const char* statement;
    const char* key;
    // The columns a new row is written with; an edit writes these and `alsoModified`.
    std::vector<const char*> written;
    std::vector<const char*> alsoModified = {};
    std::vector<RegisterColumn> columns;
    // The shared list of the main data module the client forms pick from;
    // null for a list no shared list shows.
    db::Query TDataModule2::*lookup = nullptr;
    // The settings key path the grid's layout is kept under; null: none kept.
    const char* layoutKey = nullptr;
    const char* helpTopic = nullptr;  // null: no help page
    // The box a failed save is reported in.
    ui::BoxKind saveErrorBox = ui::BoxKind::Info;
    // Consultants and GPs: the panel of the current row's details above the
    // grid, the surname search box and the "Options" menu.
    bool detailsPanel = false;
    // The e-mail button's hint; null: no e-mail button.
    const char* emailHint = nullptr;
    // The Excel export button's hint; null: no export button.
    const char* exportHint = nullptr;
    // The navigator's buttons; empty: all of them.
    std::vector<db::NavigatorButton> navigatorButtons = {};
};

// The six registers.
const RegisterDescription& ConsultantRegister();
const RegisterDescription& GPRegister();
const RegisterDescription& HealthCompanyRegister();
const RegisterDescription& GroupRegister();
const RegisterDescription& PractitionerRegister();
const RegisterDescription& ReferralRegister();

// A register's editor: a grid over the whole table, edited in place on the
// window's own transaction. Every post and every delete, however it came
// about (the navigator, the grid, moving to another row), is committed as
// soon as the user's action is over; the main data module's list of the
// register is then refreshed, so the client forms offer the change at
// once. A failed commit is shown, rolled back and the grid reopened.
class TRegisterEditor : public QDialog {
    Q_OBJECT

public:
    TRegisterEditor(const RegisterDescription& description, QWidget* parent = nullptr);
    ~TRegisterEditor() override;

    const RegisterDescription& description() const { return description_; }

    db::Transaction IBTransaction1;
    db::Query IBQuery1;

    db::Navigator* DBNavigator1 = nullptr;
    grid::DataGrid* Grid = nullptr;
    QLineEdit* SearchEdit = nullptr;  // with the details panel only
    QToolButton* PrintButton = nullptr;
    QToolButton* ExportButton = nullptr;
    QToolButton* EmailButton = nullptr;
    QAction* CustomizeColumns = nullptr;  // with the details panel only

    // "Search": moves to the first row whose surname begins with `text`.
    void SearchChange(const QString& text);
    // Opens a "mailto" link to the current row's address.
    void EmailClick();
    void CustomizeColumnsClick();
    // Whether the column customising box is showing.
    bool columnChooserShown() const;

    // Whether a post or delete waits to be committed.
    bool savePending() const { return savePending_; }
    // Commits what waits now; false when the commit failed.
    bool saveNow();

protected:
    // Closing by any way: a row being edited is posted and committed; when
    // that fails the message is shown and the window stays.
    void done(int result) override;
    // A register's own buttons go on the bar beside the navigator.
    void addButton(QWidget* button);

private:
    void setupQueries();
    void setupUi();
    QWidget* detailsPanel();
    void openRegister();
    void queueSave();
    void refreshLookup();
    void updateEmailButton();

    const RegisterDescription& description_;
    QHBoxLayout* buttonBar_ = nullptr;
    QPointer<grid::ColumnChooser> columnChooser_;
    QTimer saveTimer_;
    bool savePending_ = false;
};

// "Consultants".
class TAddcons : public TRegisterEditor {
    Q_OBJECT
public:
    explicit TAddcons(QWidget* parent = nullptr);
};

// "Kestrix GP edit form".
class TGPEditForm : public TRegisterEditor {
    Q_OBJECT
public:
    explicit TGPEditForm(QWidget* parent = nullptr);
    QToolButton* SameAddressButton = nullptr;
    // A new GP with the surgery, address and telephones of the current one.
    void SameAddressClick();

private:
    void updateSameAddressButton();
};

// "Kestrix Health Company Editor".
class TEditHealthco : public TRegisterEditor {
    Q_OBJECT
public:
    explicit TEditHealthco(QWidget* parent = nullptr);
};

// "Kestrix Group Editor".
class TEditGroups : public TRegisterEditor {
    Q_OBJECT
public:
    explicit TEditGroups(QWidget* parent = nullptr);
};

// "Kestrix Practitioner List": practitioners are never deleted, they are
// marked dormant, which takes them out of the lists the other windows offer.
class TEdit_Physios : public TRegisterEditor {
    Q_OBJECT
public:
    explicit TEdit_Physios(QWidget* parent = nullptr);
};

// "Referrals".
class Treferralsform : public TRegisterEditor {
    Q_OBJECT
public:
    explicit Treferralsform(QWidget* parent = nullptr);
};

namespace clients {

// Opens a window of `Window`'s class over the main window, modally, and
// frees it when it closes.
template <class Window>
void openWindow()
{
    Window window(mainform);
    ui::execModal(window);
}

// Gives the registers' windows to the Tables menu, the Groups and Health
// Co. pages, the client form's register buttons and the consultant letter.
void attachRegisters(Tmainform& main);

}  // namespace clients
