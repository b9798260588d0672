// Where the billing windows are opened from.

#include "billing/commands.h"

#include "billing/accountcommands.h"
#include "billing/addtreatment.h"
#include "billing/invoicecommands.h"
#include "billing/invoicecommenteditor.h"
#include "billing/invoicesearch.h"
#include "billing/patbalance.h"
#include "billing/paymethods.h"
#include "billing/selecttreatment.h"
#include "billing/treatmentsitems.h"
#include "billing/add_payment.h"
#include "clients/patdetails.h"
#include "core/datamod.h"
#include "core/main.h"
#include "letters/shortfall.h"
#include "platform/ui/modal.h"

#include <QPushButton>

namespace billing {

namespace {
void attachInvoicingCommands(Tmainform& main);
void attachPaymentCommands(Tmainform& main);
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

}  // namespace

}  // namespace billing
