// Where the registers' windows are opened from.

#include "clients/addregister.h"
#include "clients/patdetails.h"
#include "clients/registers.h"
#include "clients/selectcons.h"
#include "core/main.h"
#include "letters/lettercommands.h"
#include "platform/ui/modal.h"

namespace clients {

namespace {

template <class Window>
void open()
{
    Window window(mainform);
    ui::execModal(window);
}

}  // namespace

void attachRegisters(Tmainform& main)
{
    // The Tables menu.
    main.SetCommandAction(QStringLiteral("Consultants1Click"), open<TAddcons>);
    main.SetCommandAction(QStringLiteral("Edit21Click"), open<TGPEditForm>);
    main.SetCommandAction(QStringLiteral("Edit20Click"), open<TEditGroups>);
    main.SetCommandAction(QStringLiteral("Edit22Click"), open<TEditHealthco>);
    main.SetCommandAction(QStringLiteral("Edit19Click"), open<TEdit_Physios>);
    main.SetCommandAction(QStringLiteral("Referrals1Click"), open<Treferralsform>);
    // The Groups and Health Co. pages.
    main.SetCommandAction(QStringLiteral("AddGroupClick"), open<TAdd_Group>);
    main.SetCommandAction(QStringLiteral("AddHealthCompanyClick"), open<TAddHealthCo>);
    // The client form's buttons beside its lookup boxes.
    TPatientDetails::OpenEditGroups = open<TEditGroups>;
    TPatientDetails::OpenEditHealthco = open<TEditHealthco>;
    TPatientDetails::OpenGPEditForm = open<TGPEditForm>;
    TPatientDetails::OpenAddcons = open<TAddcons>;
    TPatientDetails::OpenEdit_Physios = open<TEdit_Physios>;
    // "Select a different Consultant?" of the consultant letter.
    letters::SelectConsultant = PickConsultant;
}

}  // namespace clients
