/*
 * Describes the OCCODES table to the general register editor and adds one rule of its own: a row
 * is posted only when its code passes IsOutcomeCode.
 */
#include "clients/occodeseditor.h"

#include <cmath>

// The description is static, so the reference given to the base class stays valid for every
// editor.
const RegisterDescription& OutcomeCodeList()
{
    static const RegisterDescription description{
        .windowClass = "Tocpppcodeeditor",
        .caption = "OCPPP Codes",
        .table = "OCCODES",
        .statement = "select * from OCCODES",
        .key = "OCCODENUM",
        .written = {"LONG_DESC", "TREAT_CODE"},
        .columns = {{"TREAT_CODE", "Code", 90}, {"LONG_DESC", "Description", 600}},
        .helpTopic = "Add_or_edit_OCPPP_Codes.htm",
    };
    return description;
}

bool IsOutcomeCode(const QVariant& code)
{
    bool number = false;
    const double value = code.toDouble(&number);
    if (code.isNull() || !number || value < 0 || value >= 100000)
        return false;
    const double hundredths = value * 100;
    // The tolerance allows for binary rounding: 12.34 gives about 1234 and passes, 12.345 gives
    // about 1234.5 and is refused.
    return std::abs(hundredths - std::round(hundredths)) < 1e-6;
}

Tocpppcodeeditor::Tocpppcodeeditor(QWidget* parent) : TRegisterEditor(OutcomeCodeList(), parent)
{
    IBQuery1.beforePost = [](db::Query& q) {
        if (IsOutcomeCode(q.field(QStringLiteral("TREAT_CODE")).value()))
            return;
        ui::dialogs().info(QStringLiteral("The code must be a number from 0 to 99999.99 with at most two decimals"));
        throw db::Abort();
    };
    setWindowState(Qt::WindowMaximized);
}
