#pragma once

// The resource editor ("Resources" > "Add/Edit"): a page that adds a
// resource and a grid of every resource to change or delete. Also the
// borderless colour grid that picks a resource's caption colour.

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;
namespace db {
class Navigator;
enum class NavigatorButton;
}
namespace grid {
class DataGrid;
}

// The sixteen standard colours as a grid of 8 by 2 buttons.
class ColourGrid : public QWidget {
    Q_OBJECT

public:
    explicit ColourGrid(QWidget* parent = nullptr);
    // The colour chosen (as stored), or -1 for none.
    int colour() const;
    void setColour(int colour);
    QPushButton* button(int index) const;

signals:
    void chosen(int colour);

private:
    QButtonGroup* group_;
};

// A borderless colour grid; choosing a colour stores it and closes.
class TPickColour : public QDialog {
    Q_OBJECT

public:
    explicit TPickColour(QWidget* parent = nullptr);
    int PickedColour = -1;
    ColourGrid* Colours = nullptr;
};

class TAddResource : public QDialog {
    Q_OBJECT

public:
    explicit TAddResource(QWidget* parent = nullptr);
    ~TAddResource() override;

    QTabWidget* Pages = nullptr;  // "Add Resource", "Modify Resources"
    // "Add Resource"
    QLineEdit* ResourceName = nullptr;
    ColourGrid* CaptionColour = nullptr;
    QTimeEdit* DayStart = nullptr;
    QTimeEdit* DayEnd = nullptr;
    QLineEdit* SubLine = nullptr;
    QList<QCheckBox*> Weekdays;  // "Mon" .. "Sun"
    QPushButton* SaveButton = nullptr;
    // "Modify Resources"
    grid::DataGrid* ResourceGrid = nullptr;
    db::Navigator* DBNavigator1 = nullptr;

    db::Transaction ResourceTrans;
    db::Query addresource;
    db::Query Resources;        // the grid's rows
    db::Query futureappointments;

    void SaveClick();
    // "Change..." of a grid row: the picked colour into its TITLECOLOUR.
    void ChangeColourClick(int row);

protected:
    void done(int result) override;

private:
    void setupUi();
    QWidget* buildAddPage();
    QWidget* buildModifyPage();
    void pageChanged(int index);
    void navigatorAction(db::NavigatorButton which);
    void confirmDelete();
    // Commits what the grid holds (a posted or pending row) and reopens it.
    bool commitGrid();

    int gridPage_ = 1;
    bool columnsArranged_ = false;
};
