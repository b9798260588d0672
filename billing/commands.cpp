// Where the billing windows are opened from.

#include "billing/commands.h"

#include "billing/accountcommands.h"
#include "billing/addcontract.h"
#include "billing/bookcommands.h"
#include "billing/contractinvoice.h"
#include "billing/grouppiggybank.h"
#include "billing/grouppreviewer.h"
#include "billing/groupinvoice.h"
#include "billing/individualgroupinvoices.h"
#include "billing/invrun.h"
#include "billing/addtreatment.h"
#include "billing/invoicecommands.h"
#include "billing/invoicecommenteditor.h"
#include "billing/invoicesearch.h"
#include "billing/patbalance.h"
#include "billing/paymethods.h"
#include "billing/selecttreatment.h"
#include "billing/treatmentsitems.h"
#include "billing/add_payment.h"
#include "billing/agedhealthdebtorsrep.h"
#include "billing/ageddebtorsrep.h"
#include "billing/groupageddebtorsrep.h"
#include "billing/invoicereprint.h"
#include "billing/invrem.h"
#include "billing/patient_statement.h"
#include "billing/selectinvoices.h"
#include "clients/patdetails.h"
#include "core/datamod.h"
#include "core/main.h"
#include "letters/shortfall.h"
#include "platform/ui/modal.h"

#include <QDateEdit>
#include <QPushButton>

#include <optional>

namespace billing {

namespace {
void attachInvoicingCommands(Tmainform& main);
void attachPaymentCommands(Tmainform& main);
void attachRunCommands(Tmainform& main);
void attachDebtCommands(Tmainform& main);
}  // namespace

void attachCommands(Tmainform& main)
{
    // The events page's "Add a new treatment to the database".
    main.SetCommandAction(QStringLiteral("AddNewTreatmentClick"), [] { AddNewTreatment(); });

    // "Give treatment" of the events page and its side bar, and the client
    // form's "Give Treatment".
    main.OpenTreatmentDialog = GiveTreatment;
    main.SetCommandAction(QStringLiteral("SpeedButton1Click"), [&main] { main.SpeedButton1Click(); });
    TPatientDetails::OpenSelectTreatment = GiveTreatment;

    // Tables, "Treatment/Items Editor...".
    main.SetCommandAction(QStringLiteral("TreatmentItemsEditor1Click"), [] { EditTreatmentsAndItems(); });

    // The client invoice document: "Preview invoice" and the duplicate print
    // of the account page, "Preview Invoice" and "Print Invoice" of the
    // events page.
    using report::Destination;
    main.SetCommandAction(QStringLiteral("SpeedButton3Click"), [] { SpeedButton3Click(Destination::Screen); });
    main.SetCommandAction(QStringLiteral("SpeedButton11Click"), [] { SpeedButton11Click(Destination::Screen); });
    main.SetCommandAction(QStringLiteral("ToolButton4Click"), [] { ToolButton4Click(Destination::Screen); });
    main.SetCommandAction(QStringLiteral("PrintinvoiceClick"), [] { ToolButton4Click(Destination::Printer); });

    // Invoice comments: chosen for a client's or a group's invoice, and edited.
    main.SetCommandAction(QStringLiteral("Selectinvoicecomment1Click"),
                          [] { ChooseInvoiceComment(DataModule2->getinvoices); });
    main.SetCommandAction(QStringLiteral("SpeedButton25Click"), [] { SpeedButton25Click(); });
    main.SetCommandAction(QStringLiteral("ToolButton20Click"),
                          [] { ChooseInvoiceComment(DataModule2->GetGroupInvoices); });
    main.SetCommandAction(QStringLiteral("InvoiceCommentEditor1Click"), [&main] {
        TfrmInvoiceCommentEditor editor(&main);
        ui::execModal(editor);
    });
    main.SetCommandAction(QStringLiteral("Selectcommentforthisinvoice1Click"),
                          [] { ChooseInvoiceComment(DataModule2->GetGroupInvoices); });

    attachInvoicingCommands(main);
    attachPaymentCommands(main);
    attachRunCommands(main);
    attachDebtCommands(main);
    attachBookCommands(main);

    // "Invoice number search" of the side bar.
    main.SetCommandAction(QStringLiteral("InvoiceNumberSearchClick"), [&main] {
        TInvoiceSearchForm search(&main);
        ui::execModal(search);
    });
    // Tables, "Payment method editor...".
    main.SetCommandAction(QStringLiteral("Paymentmethodeditor1Click"), [&main] {
        Tpaymentmethods editor(&main);
        ui::execModal(editor);
    });
    // The balance notice of a client who owes money or is in credit; one at a time.
    main.ShowBalanceNotice = [&main](double balance) {
        for (Tpatbalancefrm* earlier : main.findChildren<Tpatbalancefrm*>())
            earlier->close();
        auto* notice = new Tpatbalancefrm(&main);
        notice->BalanceShown = balance;
        notice->show();
    };
}

namespace {

void attachInvoicingCommands(Tmainform& main)
{
    const std::pair<const char*, void (*)()> commands[] = {
        {"ToolButton2Click", ToolButton2Click},
        {"ToolButton3Click", ToolButton3Click},
        {"ToolButton33Click", ToolButton33Click},
        {"ToolButton23Click", ToolButton23Click},
        {"SendinvoicetoHealthCompany1Click", SendinvoicetoHealthCompany1Click},
        {"Convertinvoicetoprivate1Click", Convertinvoicetoprivate1Click},
        {"ToolButton27Click", ToolButton27Click},
        {"ToolButton28Click", ToolButton28Click},
        {"patinvoiceeditorClick", patinvoiceeditorClick},
        // The account page's "Edit this invoice" opens the same editor.
        {"Editthisinvoice1Click", patinvoiceeditorClick},
        {"ToolButton16Click", ToolButton16Click},
        {"InvoiceEditorButtonClick", InvoiceEditorButtonClick},
    };
    for (const auto& [handler, run] : commands)
        main.SetCommandAction(QLatin1String(handler), run);
}

void attachPaymentCommands(Tmainform& main)
{
    const std::pair<const char*, void (*)()> commands[] = {
        {"Payinvoice1Click", Payinvoice1Click},   {"UnpayInvoice1Click", UnpayInvoice1Click},
        {"SpeedButton10Click", SpeedButton10Click}, {"SpeedButton29Click", SpeedButton29Click},
        {"PayInvoice2Click", PayInvoice2Click},   {"UnpayInvoice2Click", UnpayInvoice2Click},
    };
    for (const auto& [handler, run] : commands)
        main.SetCommandAction(QLatin1String(handler), run);
    // The shortfall letter offered after a part payment.
    TAddPayment::ShowShortfallLetter = [&main](const letters::ShortfallLetter& letter) {
        letters::ShowShortfallLetter(letter, &main);
    };
    // "Use Overpayment": enabled on a payment with credit left on it.
    main.SpeedButton9->setProperty("available", true);
    QObject::connect(main.SpeedButton9, &QPushButton::clicked, &main, [] { SpeedButton9Click(); });
}

// The Groups page's group, or none (after saying so).
std::optional<int> currentGroup()
{
    db::Query& groups = DataModule2->GetGroups;
    if (!groups.isOpen() || groups.isEmpty()) {
        ui::dialogs().info(QStringLiteral("Please select a group first"));
        return std::nullopt;
    }
    return int(groups.field(QStringLiteral("ACCNUMBER")).asInteger());
}

template <class Document>
void showDocument(Document& document, report::Destination destination)
{
    if (destination == report::Destination::Printer)
        document.Print();
    else
        document.Preview(mainform);
}

void attachRunCommands(Tmainform& main)
{
    // The financial side bar's "Invoice Run".
    main.SetCommandAction(QStringLiteral("InvoiceRunClick"), [&main] {
        TInvRun wizard(&main);
        ui::execModal(wizard);
    });

    // Contracts, "Add/edit contracts ..Raise invoices", and the client form's
    // contract button: the shared lists are read again afterwards.
    main.SetCommandAction(QStringLiteral("Addeditcontracts1Click"), [&main] {
        db::TransactionScope scope(DataModule2->IBTransaction1, [] { DataModule2->ReopenLookups(); });
        try {
            TfrmAddContract manager(&main);
            ui::execModal(manager);
            DataModule2->IBTransaction1.ensureStarted();
            scope.commit();
        } catch (const std::exception& e) {
            scope.fail(e);
        }
    });
    TPatientDetails::OpenAddContract = [] {
        TfrmAddContract manager(mainform);
        ui::execModal(manager);
    };

    // The Groups page: the group's uninvoiced treatments, its members'
    // individual invoices, its account screen and its invoice's document.
    main.SetCommandAction(QStringLiteral("grouppreviewClick"), [&main] {
        const std::optional<int> group = currentGroup();
        if (!group)
            return;
        TGroupPreviewer previewer(&main);
        previewer.PreviewGroup = *group;
        previewer.PreviewUpTo = main.GroupDate->date();
        previewer.PreviewGroupName = DataModule2->GetGroups.field(QStringLiteral("NAME")).asString();
        ui::execModal(previewer);
    });
    main.SetCommandAction(QStringLiteral("ToolButton31Click"), [&main] {
        const std::optional<int> group = currentGroup();
        if (!group)
            return;
        TfrmIndividualGroupInvoices invoicing(&main);
        invoicing.IndividualGroup = *group;
        invoicing.IndividualUpTo = main.GroupDate->date();
        ui::execModal(invoicing);
        DataModule2->RefillGroupPage();  // the group's new invoices
    });
    main.SetCommandAction(QStringLiteral("piggyClick"), [&main] {
        const std::optional<int> group = currentGroup();
        if (!group)
            return;
        TGroupAccounts screen(&main);
        screen.GroupAccountNumber = *group;
        ui::execModal(screen);
    });
    main.SpeedButton4->setProperty("available", true);
    QObject::connect(main.SpeedButton4, &QPushButton::clicked, &main, [] {
        db::Query& invoices = DataModule2->GetGroupInvoices;
        const std::optional<int> group = currentGroup();
        if (!group || !invoices.isOpen() || invoices.isEmpty())
            return;
        TGroupInvoice document;
        document.InvoiceNumber = int(invoices.field(QStringLiteral("INVNUMBER")).asInteger());
        document.GroupAccount = *group;
        document.Preview(mainform);
    });

    // The receipts of the group and contract payment windows.
    TAddPayment::ShowGroupInvoice = [](int invoice, int group, report::Destination destination) {
        TGroupInvoice document;
        document.InvoiceNumber = invoice;
        document.GroupAccount = group;
        showDocument(document, destination);
    };
    TAddPayment::ShowContractInvoice = [](int invoice, int contract, report::Destination destination) {
        TfmrContractInvoice document;
        document.InvoiceNumber = invoice;
        document.ContractNumber = contract;
        showDocument(document, destination);
    };
}

// Getting paid: the reminders, the aged debtors, the re-prints of the
// financial side bar, and the statement and invoice summary of the client
// account page.
void attachDebtCommands(Tmainform& main)
{
    main.SetCommandAction(QStringLiteral("InvoiceRemindersClick"), [&main] {
        TInvoicereminders reminders(&main);
        ui::execModal(reminders);
    });
    main.SetCommandAction(QStringLiteral("ReprintInvoicesClick"), [&main] {
        TfrmInvoiceReprint reprint(&main);
        ui::execModal(reprint);
    });
    const auto preview = [&main](auto report) {
        return [&main, report] {
            ui::BusyCursor busy;
            auto document = report();
            document->Preview(&main);
        };
    };
    main.SetCommandAction(QStringLiteral("PrivateAgedDebtorsClick"), preview([] { return std::make_unique<TAgedDebts>(); }));
    main.SetCommandAction(QStringLiteral("AgedHealthCoDebtsClick"),
                          preview([] { return std::make_unique<TAgedhealthDebts>(); }));
    main.SetCommandAction(QStringLiteral("GroupAgedDebtorsClick"),
                          preview([] { return std::make_unique<TgroupAgedDebts>(); }));

    main.SetCommandAction(QStringLiteral("AccountStatementClick"), [&main] {
        TPatientStatement statement;
        statement.StatementAccount = int(DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).asInteger());
        statement.StatementShowTreatments =
            ui::dialogs().question(QStringLiteral("Print treatments on report?"), ui::Buttons::YesNo) == ui::Answer::Yes;
        statement.Preview(&main);
    });
    main.SetCommandAction(QStringLiteral("InvoiceSummaryClick"), [&main] {
        TInvoiceSummary chooser(&main);
        chooser.SummaryAccount = int(DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).asInteger());
        ui::execModal(chooser);
    });
}

}  // namespace

}  // namespace billing
