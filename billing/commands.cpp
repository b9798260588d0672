// Where the billing windows are opened from.

#include "billing/commands.h"

#include "billing/addtreatment.h"
#include "billing/invoicecommands.h"
#include "billing/invoicecommenteditor.h"
#include "billing/selecttreatment.h"
#include "billing/treatmentsitems.h"
#include "clients/patdetails.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/ui/modal.h"

namespace billing {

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
}

}  // namespace billing
