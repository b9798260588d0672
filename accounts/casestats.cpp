/*
 * Shows the rows of one read-only query over the cases, each with the names of its client and
 * practitioner, in a grid. The constructor does nearly all the work: it prepares the query, its
 * calculated fields and its handlers, builds the window, and opens the query last, so that the
 * handlers are in place when the rows arrive. Opening the query sets off the arranging of the
 * grid's columns; the buttons then act on the grid alone.
 */
#include "accounts/casestats.h"

#include "accounts/gridcolumnorder.h"
#include "billing/gridcolumns.h"
#include "core/common.h"
#include "core/datamod.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridprint.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The grid's columns, field and caption, in their order.
const accounts::GridColumns CaseColumns = {
    {"ACCNUMBER", "Account"},        {"CASEREF", "Case ref."},        {"ADMSTATUS", "Admission status"},
    {"CLIENT", "Client"},            {"REFDATE", "Referral date"},    {"REFER_REF", "Referrer's ref."},
    {"REFSOURCE", "Referral source"}, {"ADMDATE", "Admission date"},  {"PREEXIST", "Pre-existing"},
    {"DIAGNOSIS", "Diagnosis"},      {"REASON", "Reason"},            {"DIAGCODE", "Diagnosis code"},
    {"DISDATE", "Discharge date"},   {"PATRESULT", "Client's outcome"}, {"CONRESULT", "Practitioner's outcome"},
    {"DISSTATUS", "Discharge status"}, {"ADMITPAIN", "Pain at start"}, {"REVIEWDATE", "Review date"},
    {"BODYSITE", "Body site"},       {"FIRSTRECURRENT", "First/Recurrent"},
    {"SPONTANEOUS", "Spontaneous/Traumatic"}, {"ACUTECHRONIC", "Acute/Chronic"},
    {"TIMEPRES", "Time present"},    {"TPUNIT", "Unit"},              {"CAUSE", "Cause"},
    {"DISPAIN", "Pain at discharge"}, {"EPISODE", "Episode"},         {"PRACTITIONER", "Practitioner"}};

// The trim removes the space that a blank first or last field leaves behind: "" and "Lee" give
// "Lee", not " Lee".
QString joined(const db::Query& q, std::initializer_list<const char*> fields)
{
    QStringList parts;
    for (const char* field : fields)
        parts << q.field(QLatin1String(field)).asString();
    return parts.join(QLatin1Char(' ')).trimmed();
}

// "0" gives the first word, anything else the second.
QString flagWord(const db::Query& q, const char* field, const char* no, const char* yes)
{
    return QLatin1String(q.field(QLatin1String(field)).asString() == QLatin1String("0") ? no : yes);
}

}  // namespace

// The query is built with the address of the transaction, so IBTransaction1 must stay declared
// before IBQuery1 in the class: members are constructed in the order of declaration and destroyed
// in reverse.
Tfrmcasestats::Tfrmcasestats(QWidget* parent)
    : QDialog(parent), IBTransaction1(DataModule2->IBDatabase1), IBQuery1(DataModule2->IBDatabase1, &IBTransaction1)
{
    setWindowTitle(QStringLiteral("Kestrix Case History Statistics"));
    resize(1100, 600);
    IBTransaction1.setReadOnly(true);
    // The left joins keep a case whose client or practitioner is not found. The practitioner's
    // names get aliases because patper also supplies FIRST and SURNAME, and the calculated fields
    // must tell the two apart.
    IBQuery1.setSQL(QStringLiteral(
        "select cases.*, patper.title, patper.first, patper.surname, "
        "physio.first as phyfirst, physio.surname as physurname, physio.qualificat from CASES "
        "left join patper on patper.accnumber = cases.accnumber "
        "left join physio on physio.phynumber = cases.consid"));
    // These names have to match both the handler below, which fills them, and the entries in
    // CaseColumns, which show them.
    for (const char* field : {"CLIENT", "PRACTITIONER", "ACUTECHRONIC", "FIRSTRECURRENT", "SPONTANEOUS"})
        IBQuery1.addCalculatedField(QLatin1String(field), db::FieldType::String, 100);
    IBQuery1.onCalcFields = [](db::Query& q) {
        q.field(QStringLiteral("CLIENT")).setValue(joined(q, {"FIRST", "SURNAME"}));
        q.field(QStringLiteral("PRACTITIONER")).setValue(joined(q, {"PHYFIRST", "PHYSURNAME", "QUALIFICAT"}));
        q.field(QStringLiteral("ACUTECHRONIC")).setValue(flagWord(q, "CHRONIC", "Acute", "Chronic"));
        q.field(QStringLiteral("FIRSTRECURRENT")).setValue(flagWord(q, "RECURRENT", "First", "Recurrent"));
        q.field(QStringLiteral("SPONTANEOUS")).setValue(flagWord(q, "TRAUMA", "Spontaneous", "Traumatic"));
    };

    CaseGrid = new grid::DataGrid;
    CaseGrid->setDataset(&IBQuery1);
    UsePlainRowColours(*CaseGrid);
    // Must be set before the open below. The false says that there is no layout of the user's to
    // respect, so the order of CaseColumns is applied at each opening.
    IBQuery1.afterOpen = [this](db::Query&) { accounts::showColumnsInOrder(*CaseGrid, CaseColumns, false); };

    auto* preview = new QPushButton(QStringLiteral("Preview"));
    preview->setToolTip(QStringLiteral("Preview grid contents before printing"));
    connect(preview, &QPushButton::clicked, this, &Tfrmcasestats::PreviewClick);
    auto* customize = new QPushButton(QStringLiteral("Columns"));
    customize->setToolTip(QStringLiteral("Customize grid columns"));
    connect(customize, &QPushButton::clicked, this, &Tfrmcasestats::CustomizeColumnsClick);
    auto* close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(preview);
    buttons->addWidget(customize);
    buttons->addStretch();
    buttons->addWidget(close);
    // The layout belongs to the dialog, and adding widgets to it makes them the dialog's children,
    // which is why they are created without a parent.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(CaseGrid, 1);
    try {
        IBQuery1.open();
    } catch (const std::exception& e) {
        // The exception stops here, so the window still appears after a failed open, once the
        // message has been shown.
        ShowErrorMessage(e);
    }
}

Tfrmcasestats::~Tfrmcasestats() = default;

void Tfrmcasestats::PreviewClick()
{
    grid::GridPrintSetup setup;
    setup.page.orientation = QPageLayout::Landscape;
    setup.title = windowTitle();
    grid::previewGrid(*CaseGrid, setup);
}

void Tfrmcasestats::CustomizeColumnsClick()
{
    CaseGrid->toggleColumnChooser();
}
