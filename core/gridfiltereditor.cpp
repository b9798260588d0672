/*
 * Shows the data module's one gridfilters query in an editable grid and a navigator, so both act
 * on the same current row. The constructor sets the row key, hooks and columns before it opens the
 * query. The destructor posts what is pending, closes the query and then has the main window
 * rebuild its menu from the result.
 */
#include "core/gridfiltereditor.h"

#include "core/common.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "platform/db/navigator.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/dialogs.h"

#include <QTimer>
#include <QVBoxLayout>

TfrmGridFilterEditor::TfrmGridFilterEditor(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Kestrix grid filter editor"));
    resize(420, 360);
    db::Query& filters = Datamodule3->gridfilters;
    cxGrid1 = new grid::DataGrid;
    for (const char* kept : {"FILTERNUM", "GRIDID", "FILTERBIN"})
        cxGrid1->setColumnHidden(QLatin1String(kept), true);
    cxGrid1->setEditable(true);
    cxGrid1->setDataset(&filters);
    DBNavigator1 = new db::Navigator;
    using B = db::NavigatorButton;
    DBNavigator1->setVisibleButtons({B::First, B::Prior, B::Next, B::Last, B::Delete, B::Edit, B::Post, B::Cancel, B::Refresh});
    // An answer other than Yes throws before the navigator deletes. The other buttons go through
    // unasked.
    DBNavigator1->beforeAction = [](db::Navigator&, db::NavigatorButton button) {
        if (button == B::Delete && ui::dialogs().question(QStringLiteral("Delete record?")) != ui::Answer::Yes)
            throw db::Abort();
    };
    DBNavigator1->setDataset(&filters);
    // A title posted is committed at once, which closes the list: it comes
    // back on the same filter.
    filters.setKeepRowKey(QStringLiteral("FILTERNUM"));
    // The reopen waits for the event loop, because the post is still under way when this hook
    // runs. With the dialog as context, a pending reopen is dropped once the dialog is gone.
    filters.afterPost.add(this, [this](db::Query& q) {
        QTimer::singleShot(0, this, [&q] {
            try {
                q.open();
            } catch (const std::exception& e) {
                ui::dialogs().info(ExceptionMessage(e));
            }
        });
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cxGrid1, 1);
    layout->addWidget(DBNavigator1);
    try {
        filters.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(ExceptionMessage(e));
    }
}

TfrmGridFilterEditor::~TfrmGridFilterEditor()
{
    // An error is shown here because an exception leaving a destructor would end the program.
    try {
        Datamodule3->gridfilters.checkBrowseMode();  // a title typed is kept
        Datamodule3->gridfilters.close();
    } catch (const std::exception& e) {
        ui::dialogs().info(ExceptionMessage(e));
    }
    if (mainform)
        mainform->FillGridFilterMenu();
}
