// The main window's client pages and the current client.

#include "core/main.h"

#include "core/common.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "platform/db/storedproc.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QTabWidget>

namespace {

void rollbackQuietly(db::Transaction& transaction)
{
    try {
        if (transaction.active())
            transaction.rollback();
    } catch (const db::Error&) {
    }
}

void reopenForClient(db::Query& query, const QVariant& account, bool reportFailure)
{
    try {
        query.close();
        query.setParam(QStringLiteral("account"), account);
        query.open();
    } catch (const std::exception& e) {
        if (reportFailure)
            ui::dialogs().message(ExceptionMessage(e));
    }
}

}  // namespace

int Tmainform::currentPage() const { return PageControl1->currentIndex(); }

GridColours Tmainform::gridColours() const
{
    return {PrivateRowColour, HealthCoRowColour, GroupRowColour, ContractRowColour, GridTextColour};
}

void Tmainform::PageControl1Changing() { LastPageIndex = shownPage_; }

void Tmainform::PageControl1Change()
{
    ui::BusyCursor busy;
    const int page = currentPage();
    db::Query& client = DataModule2->Patient_search;
    const bool clientCurrent = client.isOpen() && !client.isEmpty() &&
                               client.field(QStringLiteral("ACCNUMBER")).asInteger() != 0;
    const auto goBack = [this](const QString& message) {
        PageControl1->setCurrentIndex(LastPageIndex);
        ui::dialogs().info(message);
    };
    if ((page == EventsPage || page == AccountPage) && !clientCurrent) {
        goBack(QStringLiteral("Please search for a patient"));
        return;
    }
    const QVariant account = clientCurrent ? client.field(QStringLiteral("ACCNUMBER")).value() : QVariant();

    db::Query& lines = Datamodule3->treatmentquery;
    if (page == EventsPage && PatientSelected) {
        reopenForClient(lines, account, true);
        TreatmentsOpen = true;
    } else if (page != EventsPage) {
        lines.close();
        TreatmentsOpen = false;
    }

    if (page == AccountPage) {
        if (PatientSelected)
            reopenForClient(DataModule2->getinvoices, account, false);
        InvoicesOpen = true;
        reopenForClient(DataModule2->getpayments, account, true);
        PaymentsOpen = true;
    } else {
        DataModule2->getinvoices.close();
        DataModule2->getpayments.close();
        InvoicesOpen = PaymentsOpen = false;
    }

    // The listing pages need their right; their contents come with the listings.
    const std::tuple<int, int> listings[] = {{EventListingPage, 5}, {InvoiceListingPage, 6}, {PaymentListingPage, 4}};
    for (const auto& [listing, right] : listings) {
        if (page == listing && !HasUserRight(right)) {
            goBack(QStringLiteral("Sorry, you are not authorised to view these details"));
            return;
        }
    }
    GroupInvoicesOpen = page == GroupsPage;
    shownPage_ = page;
}

void Tmainform::ShowSelectedPatient()
{
    PageControl1->show();
    Image1->hide();
    PatientSelected = true;
    for (db::Query* lookup : {&DataModule2->GetCons, &DataModule2->GetPhysios, &DataModule2->GetHealthCos,
                              &DataModule2->getgps, &DataModule2->GetGroups}) {
        try {
            lookup->open();
        } catch (const std::exception& e) {
            ui::dialogs().info(ExceptionMessage(e));
        }
    }
    EnablePatientEdits();
    const QVariant account = DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).value();
    if (currentPage() == EventsPage)
        reopenForClient(Datamodule3->treatmentquery, account, false);
    else
        Datamodule3->treatmentquery.close();
    if (currentPage() != AccountPage) {
        DataModule2->getinvoices.close();
        DataModule2->getpayments.close();
        return;
    }
    reopenForClient(DataModule2->getinvoices, account, false);
    reopenForClient(DataModule2->getpayments, account, false);
}

void Tmainform::EnablePatientEdits()
{
    if (PersonalEdits)
        PersonalEdits->setEnabled(true);
}

void Tmainform::CheckPatientBalance()
{
    db::Transaction BalanceTransaction(DataModule2->IBDatabase1);
    try {
        db::StoredProc patbalance(DataModule2->IBDatabase1, &BalanceTransaction);
        patbalance.setProcedureName(QStringLiteral("PATBALANCE"));
        patbalance.setParam(QStringLiteral("account"),
                            DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).value());
        patbalance.execProc();
        const double balance = patbalance.output(QStringLiteral("BALANCE1")).toDouble();
        BalanceTransaction.commit();
        if (AutoShowBalance && balanceNeedsNotice(balance) && ShowBalanceNotice)
            ShowBalanceNotice(balance);
    } catch (const std::exception& e) {
        rollbackQuietly(BalanceTransaction);
        ui::dialogs().warning(ExceptionMessage(e));
    }
}

void Tmainform::LoadMedicalLabels()
{
    settings::UserSettings key;
    if (!key.keyExists())
        return;
    QLabel* labels[] = {Label30, Label31, Label32, Label33};
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("Label%1").arg(30 + i);
        if (key.valueExists(name))
            labels[i]->setText(key.readString(name));
    }
}

void Tmainform::CheckTodaysToDos()
{
    settings::UserSettings key;
    if (key.keyExists() && key.valueExists(QStringLiteral("showtodo")))
        ShowToDoList = key.readBool(QStringLiteral("showtodo"));
    // The to-do window belongs to the diary's lists; without it there is
    // nothing to offer.
    if (!ShowToDoList || !ShowTodaysToDos)
        return;
    db::Transaction todotransaction(DataModule2->IBDatabase1);
    try {
        db::Query gettodaystodos(DataModule2->IBDatabase1, &todotransaction);
        gettodaystodos.setSQL(QStringLiteral("select * from ToDo where datetotdo <= current_date"));
        gettodaystodos.open();
        const bool due = !gettodaystodos.isEmpty();
        gettodaystodos.close();
        todotransaction.commit();
        if (due)
            ShowTodaysToDos();
    } catch (const std::exception& e) {
        rollbackQuietly(todotransaction);
        ui::dialogs().info(ExceptionMessage(e));
    }
}

void Tmainform::ComboBox1Change(int index)
{
    if (index < 0)
        return;
    db::Query& client = DataModule2->Patient_search;
    try {
        client.close();
        client.setSQL(QStringLiteral(
            "select * from patper where accnumber = :account PLAN (PATPER INDEX (PATPERACCNUMBER))"));
        client.setParam(QStringLiteral("account"), ComboBox1->itemData(index));
        DataModule2->CloseAllQueries();
        client.open();
        PatientSelected = true;
        TreatmentsOpen = true;
        DataModule2->ReopenLookups();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void Tmainform::DeletePatientClick()
{
    if (ui::dialogs().question(QStringLiteral("Do you really want to remove this patients details from Kestrix?")) !=
        ui::Answer::Yes)
        return;
    db::Transaction& shared = DataModule2->IBTransaction1;
    try {
        if (!DataModule2->Patient_search.remove())
            return;
        shared.commit();
        PatientSelected = false;
        DataModule2->ReopenLookups();
    } catch (const std::exception& e) {
        // The database refused the delete: nothing of it stays.
        rollbackQuietly(shared);
        DataModule2->ReopenLookups();
        ShowErrorMessage(e);
    }
}

void Tmainform::SaveChangesClick()
{
    db::Transaction& shared = DataModule2->IBTransaction1;
    try {
        if (!DataModule2->Patient_search.post())
            return;
        shared.commit();
        DataModule2->ReopenLookups();
    } catch (const std::exception& e) {
        rollbackQuietly(shared);
        DataModule2->ReopenLookups();
        ShowErrorMessage(e);
    }
}

void Tmainform::CancelChangesClick()
{
    DataModule2->Patient_search.cancel();
    Datamodule3->treatmentquery.cancel();
}

void Tmainform::ClearPatientLink(const QString& column)
{
    db::Query& client = DataModule2->Patient_search;
    if (!client.isOpen() || client.isEmpty())
        return;
    client.edit();
    // A client without a contract has contract number 0.
    client.field(column).setValue(column == QLatin1String("CONTRACTNUM") ? QVariant(0) : QVariant());
}

void Tmainform::EmailPatientClick()
{
    const db::Field& email = DataModule2->Patient_search.field(QStringLiteral("EMAIL"));
    if (email.isNull() || !OpenDocument(clientMailtoUrl(email.asString())))
        ui::dialogs().warning(QStringLiteral("Error sending email"));
}
