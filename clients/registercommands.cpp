// Where the registers' windows are opened from.

#include "clients/addregister.h"
#include "clients/patdetails.h"
#include "clients/registers.h"
#include "clients/selectcons.h"
#include "core/main.h"
#include "letters/lettercommands.h"
#include "platform/ui/modal.h"

namespace clients {

void attachRegisters(Tmainform& main)
{
    // The Tables menu.
    main.SetCommandAction(QStringLiteral("Consultants1Click"), openWindow<TAddcons>);
    main.SetCommandAction(QStringLiteral("Edit21Click"), openWindow<TGPEditForm>);
    main.SetCommandAction(QStringLiteral("Edit20Click"), openWindow<TEditGroups>);
    main.SetCommandAction(QStringLiteral("Edit22Click"), openWindow<TEditHealthco>);
    main.SetCommandAction(QStringLiteral("Edit19Click"), openWindow<TEdit_Physios>);
    main.SetCommandAction(QStringLiteral("Referrals1Click"), openWindow<Treferralsform>);
    // The Groups and Health Co. pages.
    main.SetCommandAction(QStringLiteral("AddGroupClick"), openWindow<TAdd_Group>);
    main.SetCommandAction(QStringLiteral("AddHealthCompanyClick"), openWindow<TAddHealthCo>);
    // The client form's buttons beside its lookup boxes.
    TPatientDetails::OpenEditGroups = openWindow<TEditGroups>;
    TPatientDetails::OpenEditHealthco = openWindow<TEditHealthco>;
    TPatientDetails::OpenGPEditForm = openWindow<TGPEditForm>;
    TPatientDetails::OpenAddcons = openWindow<TAddcons>;
    TPatientDetails::OpenEdit_Physios = openWindow<TEdit_Physios>;
    // "Select a different Consultant?" of the consultant letter.
    letters::SelectConsultant = PickConsultant;
}

}  // namespace clients
