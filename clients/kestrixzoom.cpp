/*
 * Lends two live pages of the main window to a maximised dialog, so the user works on the same
 * widgets and not on copies. The constructor takes the pages, then runs the client's lists again.
 * events_ and account_ remember each page and its title until returnPages hands them back. Closing
 * and destruction both go through returnPages.
 */
#include "clients/kestrixzoom.h"

#include "core/common.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "platform/ui/dialogs.h"

#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmKestrixZoom::TfrmKestrixZoom(bool showAccountPage, QWidget* parent)
    : QDialog(parent), ShowAccountPage(showAccountPage)
{
    setWindowTitle(QStringLiteral("Kestrix Zoom"));
    setWindowState(windowState() | Qt::WindowMaximized);
    PageControl1 = new QTabWidget;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);
    borrowPages();
    reopenClientLists();
    PageControl1->setCurrentIndex(ShowAccountPage ? 1 : 0);
}

// The pages must leave before the base class destroys the dialog's children, or they would be
// deleted along with PageControl1.
TfrmKestrixZoom::~TfrmKestrixZoom() { returnPages(); }

void TfrmKestrixZoom::borrowPages()
{
    QTabWidget* main = mainform->PageControl1;
    // The main window's page handlers must not take the pages moving for
    // the user leaving them.
    const QSignalBlocker quiet(main);
    // Both pages are noted before either is removed, because taking out one tab shifts the index
    // of those after it; the loop asks indexOf for the same reason.
    events_ = {main->widget(Tmainform::EventsPage), main->tabText(Tmainform::EventsPage)};
    account_ = {main->widget(Tmainform::AccountPage), main->tabText(Tmainform::AccountPage)};
    for (const Borrowed* borrowed : {&events_, &account_}) {
        main->removeTab(main->indexOf(borrowed->page));
        PageControl1->addTab(borrowed->page, borrowed->title);
    }
}

void TfrmKestrixZoom::reopenClientLists()
{
    PatientSelected = true;
    db::Query& client = DataModule2->Patient_search;
    const QVariant account =
        client.isOpen() && !client.isEmpty() ? client.field(QStringLiteral("ACCNUMBER")).value() : QVariant();
    // Each list has its own try, so when one fails its message is shown and the others are still
    // opened.
    const auto reopen = [&account](db::Query& list, bool& openFlag) {
        try {
            list.close();
            list.setParam(QStringLiteral("account"), account);
            list.open();
            openFlag = true;
        } catch (const std::exception& e) {
            ui::dialogs().info(ExceptionMessage(e));
        }
    };
    reopen(Datamodule3->treatmentquery, TreatmentsOpen);
    reopen(DataModule2->getinvoices, InvoicesOpen);
    reopen(DataModule2->getpayments, PaymentsOpen);
}

void TfrmKestrixZoom::done(int result)
{
    returnPages();
    QDialog::done(result);
}

void TfrmKestrixZoom::returnPages()
{
    // The first return clears both pointers, so the destructor running after done() stops here and
    // does not switch the main window's page again.
    if (!events_.page && !account_.page)
        return;
    QTabWidget* main = mainform->PageControl1;
    {
        const QSignalBlocker quiet(main);
        const std::pair<Borrowed*, int> places[] = {{&events_, Tmainform::EventsPage}, {&account_, Tmainform::AccountPage}};
        for (const auto& [borrowed, place] : places) {
            if (!borrowed->page)
                continue;
            PageControl1->removeTab(PageControl1->indexOf(borrowed->page));
            main->insertTab(place, borrowed->page, borrowed->title);
            borrowed->page = nullptr;
        }
    }
    // Entering the page reopens its lists, as any change of page does.
    main->setCurrentIndex(ShowAccountPage ? Tmainform::AccountPage : Tmainform::EventsPage);
    mainform->SetZoomButtonsDown(false);
}
