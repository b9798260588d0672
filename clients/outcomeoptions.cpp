/*
 * Describes the OUTOPTS register once, as table, key, written columns and grid columns, and opens
 * it in the general register editor with the three flags as Yes/No columns.
 */
#include "clients/outcomeoptions.h"

#include "platform/grid/datagrid.h"

namespace {

const char* const Flags[] = {"OCPPP", "OUTCOME", "DISCHARGE"};

}  // namespace

const RegisterDescription& OutcomeOptionList()
{
    static const RegisterDescription description{
        .windowClass = "TOutcomeEditor",
        .caption = "Outcome Options Editor",
        .table = "OUTOPTS",
        .statement = "SELECT * FROM OUTopts",
        .key = "OPTIONS",
        .written = {"CAPTION", "OCPPP", "OUTCOME", "DISCHARGE"},
        // The caption first: a new row is typed into it (the number is the database's).
        .columns = {{"CAPTION", "Outcome", 320},
                    {"OPTIONS", "Option Number", 90},
                    {"OCPPP", "Is OCPPP?", 90},
                    {"OUTCOME", "Is Outcome Measurement?", 170},
                    {"DISCHARGE", "Is Discharge Status Code?", 170}},
        .helpTopic = "Add_or_edit_outcome_measurements.htm",
    };
    return description;
}

TOutcomeEditor::TOutcomeEditor(QWidget* parent) : TRegisterEditor(OutcomeOptionList(), parent)
{
    // OPTIONS is not among the written columns, so the grid must not let a number be typed into
    // it.
    Grid->setColumnReadOnly(QStringLiteral("OPTIONS"), true);
    for (const char* flag : Flags)
        Grid->setYesNoColumn(QLatin1String(flag));
    // Edits of existing rows return early. In a new row a flag already chosen is kept: with OCPPP
    // set and the others null, just OUTCOME and DISCHARGE become "0".
    IBQuery1.beforePost = [](db::Query& q) {
        if (q.state() != db::DatasetState::Insert)
            return;
        for (const char* flag : Flags) {
            db::Field& field = q.field(QLatin1String(flag));
            if (field.isNull())
                field.setValue(QStringLiteral("0"));
        }
    };
    setWindowState(Qt::WindowMaximized);
}
