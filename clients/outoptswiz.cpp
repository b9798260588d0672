/*
 * Ends a client's episode in four stacked pages: a notice, the code type, the outcome and the
 * discharge status. Leaving the code type page opens the lists for the chosen type, and Save on
 * the last page reads the two current choices. SaveClick writes the outcome and moves the episode
 * on in one transaction held by data, while the dormant mark goes through DataModule2's shared
 * transaction. The lists and lookups are then opened again, whether the save worked or not.
 */
#include "clients/outoptswiz.h"

#include "billing/gridcolumns.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/grid/datagrid.h"
#include "platform/help/helprouter.h"
#include "platform/ui/dialogs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A read-only list of the options' captions under `caption`.
grid::DataGrid* captionList(db::Query& list, const QString& caption)
{
    auto* grid = new grid::DataGrid;
    UsePlainRowColours(*grid);
    grid->setColumnWidth(QStringLiteral("CAPTION"), 360);
    grid->setColumnHidden(QStringLiteral("OPTIONS"), true);
    grid->setColumnHidden(QStringLiteral("OCPPP"), true);
    grid->setDataset(&list);
    // Set in afterOpen, so the heading is given again when the lists are reopened after a save.
    list.afterOpen = [caption](db::Query& q) { q.field(QStringLiteral("CAPTION")).setDisplayLabel(caption); };
    return grid;
}

}  // namespace

TOutcomeForm::TOutcomeForm(QWidget* parent) : QDialog(parent), data(DataModule2->IBDatabase1) { setupUi(); }

TOutcomeForm::~TOutcomeForm()
{
    // The grids are child widgets, deleted by the base class after the member data and its queries
    // are gone; detaching them here keeps them from reaching a destroyed dataset.
    OutcomeGrid->setDataset(nullptr);
    DischargeGrid->setDataset(nullptr);
}

// Builds one page: the text, the body or else a stretch, and two buttons. Back looks at the
// current index when clicked, so on page 0 it cancels the wizard and elsewhere it goes one page
// down; the forward button runs next.
QWidget* TOutcomeForm::page(const QString& text, QWidget* body, const QString& backCaption,
                            const QString& nextCaption, const std::function<void()>& next)
{
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    layout->addWidget(label);
    if (body)
        layout->addWidget(body, 1);
    else
        layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* back = new QPushButton(backCaption);
    back->setAutoDefault(false);  // Enter goes forward
    connect(back, &QPushButton::clicked, this, [this] {
        if (Pages->currentIndex() == 0)
            reject();
        else
            Pages->setCurrentIndex(Pages->currentIndex() - 1);
    });
    auto* forward = new QPushButton(nextCaption);
    connect(forward, &QPushButton::clicked, this, next);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    layout->addLayout(buttons);
    // The caption picks out the last page's button; rewording "Save" in setupUi would leave
    // SaveButton null.
    if (nextCaption == QLatin1String("Save"))
        SaveButton = forward;
    return widget;
}

void TOutcomeForm::setupUi()
{
    setObjectName(QStringLiteral("TOutcomeForm"));
    resize(560, 420);
    Pages = new QStackedWidget;

    const auto toPage = [this](int index) { return [this, index] { Pages->setCurrentIndex(index); }; };
    Pages->addWidget(page(QStringLiteral(
                              "You have selected to end an episode for this patient.\n\n"
                              "If you select Next, Kestrix will increase the patients episode number and allow an "
                              "Outcome measurement to be assigned to this episode. If you select cancel, Kestrix will "
                              "close this window and return to the patient treatment screen"),
                          nullptr, QStringLiteral("Cancel"), QStringLiteral("Next >"), toPage(1)));

    auto* codeType = new QGroupBox(QStringLiteral("Code Type"));
    auto* codeLayout = new QVBoxLayout(codeType);
    OcpppCodes = new QRadioButton(QStringLiteral("OCPPP"));
    OcpppCodes->setChecked(true);
    UserDefinedCodes = new QRadioButton(QStringLiteral("User Defined"));
    codeLayout->addWidget(OcpppCodes);
    codeLayout->addWidget(UserDefinedCodes);
    Pages->addWidget(page(QStringLiteral("Please select whether you wish to assign an OCPPP code or a user defined "
                                         "code to end this episode."),
                          codeType, QStringLiteral("< Back"), QStringLiteral("Next >"), [this] { CodeTypeNextClick(); }));

    OutcomeGrid = captionList(data.query1, QStringLiteral("Outcome Option"));
    Pages->addWidget(page(QStringLiteral("Please select an outcome measurement"), OutcomeGrid, QStringLiteral("< Back"),
                          QStringLiteral("Next"), toPage(3)));
    DischargeGrid = captionList(data.dischargecodes, QStringLiteral("Discharge Status"));
    Pages->addWidget(page(QStringLiteral("Please select the discharge status"), DischargeGrid, QStringLiteral("Back"),
                          QStringLiteral("Save"), [this] { SaveClick(); }));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
}

void TOutcomeForm::showEvent(QShowEvent* event)
{
    // Set when shown, since the opener fills in the inputs after construction; episode 3 of Ann
    // Lee reads "End episode number 3 for Ann Lee".
    setWindowTitle(QStringLiteral("End episode number %1 for %2").arg(WizardEpisode).arg(WizardClientName));
    QDialog::showEvent(event);
}

void TOutcomeForm::CodeTypeNextClick()
{
    // The page turns before the lists are read, so after a failed read the user gets the message
    // on the outcome page and can go back and try again.
    Pages->setCurrentIndex(2);
    try {
        data.OpenLists(OcpppCodes->isChecked() ? EpisodeEnd::CodeType::Ocppp : EpisodeEnd::CodeType::UserDefined);
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void TOutcomeForm::SaveClick()
{
    const QVariant outcome = EpisodeEnd::ChosenOption(data.query1);
    const QVariant discharge = EpisodeEnd::ChosenOption(data.dischargecodes);
    // With both choices missing the outcome is asked for first; nothing has been written yet, so
    // the wizard just stays open.
    if (outcome.isNull() || discharge.isNull()) {
        ui::dialogs().info(outcome.isNull() ? QStringLiteral("Please select an outcome measurement")
                                            : QStringLiteral("Please select the discharge status"));
        return;
    }
    // An early test before anything is written; MoveToNextEpisode gives the answer that counts,
    // inside the transaction, in case the episode was ended meanwhile.
    if (!data.EpisodeNotEnded(WizardAccount, WizardEpisode)) {
        ui::dialogs().info(EpisodeEnd::AlreadyEnded);
        return;
    }
    bool ended = false;
    bool failed = false;
    {
        // Left without a commit (the episode moved on, an error), the
        // outcome written goes with the rest.
        db::TransactionScope scope(data.IBTransaction1);
        try {
            data.RecordOutcome(WizardAccount, WizardEpisode, outcome, discharge);
            offerDormant();
            // offerDormant can return without a commit, so the shared transaction may still be
            // active; it ends here, before the episode moves on.
            if (DataModule2->IBTransaction1.active())
                DataModule2->IBTransaction1.commit();
            ended = data.MoveToNextEpisode(WizardAccount, WizardEpisode);
            if (ended)
                scope.commit();
        } catch (const std::exception& e) {
            scope.fail(e);
            // Keeps the AlreadyEnded message below from following an error, when ended is false as
            // well.
            failed = true;
        }
    }
    reopenLists();
    DataModule2->ReopenLookups();
    if (failed)
        return;
    if (!ended) {
        ui::dialogs().info(EpisodeEnd::AlreadyEnded);
        return;
    }
    ui::dialogs().info(QStringLiteral("Episode ended successfully"));
    accept();
}

void TOutcomeForm::offerDormant()
{
    db::Query& client = DataModule2->Patient_search;
    // The shared query may stand on no row or on another client, so the offer is made only when
    // its current row is WizardAccount and reads exactly "Active".
    if (!client.isOpen() || client.currentRow() < 0 ||
        client.field(QStringLiteral("ACCNUMBER")).asInteger() != WizardAccount ||
        client.field(QStringLiteral("ACTIVED")).asString() != QLatin1String("Active"))
        return;
    if (ui::dialogs().question(QStringLiteral("This patient is currently Active. Do you wish to mark them as dormant?")) !=
        ui::Answer::Yes)
        return;
    try {
        client.edit();
        client.field(QStringLiteral("ACTIVED")).setValue(QStringLiteral("Dormant"));
        client.post();
        DataModule2->IBTransaction1.commit();
    } catch (const std::exception& e) {
        // The rollback is skipped when no transaction is left, and the lookups are opened again
        // before the message. The error is not thrown on, so SaveClick continues with ending the
        // episode.
        if (DataModule2->IBTransaction1.active())
            DataModule2->IBTransaction1.rollback();
        DataModule2->ReopenLookups();
        ShowErrorMessage(e);
    }
}

void TOutcomeForm::reopenLists()
{
    try {
        data.query1.open();
        data.dischargecodes.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}
