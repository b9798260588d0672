/*
 * Leads the user through two pages, a welcome and a search, and stores the server picked from the
 * results in the user's settings. The search object reports through two callbacks set in the
 * constructor: one moves the progress bar, the other calls searchEnded to fill the lists.
 * SearchButtonClick puts the window into its searching state and searchEnded takes it out again,
 * so whatever one of them changes the other must undo. Saving is possible only after a search that
 * found a server.
 */
#include "core/serversearch.h"

#include "core/main.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TServerSearch::TServerSearch(Tmainform& main, QWidget* parent) : QDialog(parent), main_(main)
{
    setupUi();
    try {
        // A failure here is only reported; the window still opens and a search can still be run.
        settings::UserSettings().createKey();
    } catch (const settings::SettingsError& e) {
        ui::dialogs().info(e.message());
    }
    // The callbacks use widgets, so they are set after setupUi has made them. They may hold this
    // because the search object is a member of the window.
    IBLANNames1.OnProgress = [this](TIBLANNames*, int done, int total) {
        // The maximum goes first, since a progress bar ignores a value outside its range. It is
        // kept at 1 or more because a range of 0 to 0 would turn the bar into an endless busy
        // display.
        SearchProgress->setMaximum(std::max(total, 1));
        SearchProgress->setValue(done);
    };
    IBLANNames1.OnAfterGetNames = [this](TIBLANNames*) { searchEnded(); };
}

void TServerSearch::setupUi()
{
    setObjectName(QStringLiteral("ServerSearch"));
    setWindowTitle(QStringLiteral("Kestrix Server Search Wizard"));
    Pages = new QStackedWidget;
    // The order of adding fixes the page numbers: welcome is 0 and shows first, and search is 1,
    // the index NextButtonClick uses.
    Pages->addWidget(welcomePage());
    Pages->addWidget(searchPage());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    if (main_.HelpRouter1)
        main_.HelpRouter1->attach(this, QStringLiteral("Search_For_Server.htm"));
}

QWidget* TServerSearch::welcomePage()
{
    auto* page = new QWidget;
    auto* welcome = new QLabel(QStringLiteral(
        "\nWelcome to the Kestrix Server Search Wizard.\nThis wizard will search your network to find which computer\n"
        "has the Interbase Database Server running.\n(Please ensure you have started the Interbase Server on one of "
        "your computers)\nPlease press Next to continue."));
    NextButton = new QPushButton(QStringLiteral("&Next"));
    WelcomeCancelButton = new QPushButton(QStringLiteral("&Cancel"));
    connect(NextButton, &QPushButton::clicked, this, &TServerSearch::NextButtonClick);
    connect(WelcomeCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(NextButton);
    buttons->addWidget(WelcomeCancelButton);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(welcome);
    layout->addStretch();
    layout->addLayout(buttons);
    return page;
}

QWidget* TServerSearch::searchPage()
{
    auto* page = new QWidget;
    ComputersMemo = new QPlainTextEdit;
    AddressesMemo = new QPlainTextEdit;
    for (QPlainTextEdit* memo : {ComputersMemo, AddressesMemo})
        memo->setReadOnly(true);
    ServerList = new QListWidget;
    ServerList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ServerList->setStyleSheet(QStringLiteral("QListWidget::item { height: 18px; }"));
    SearchProgress = new QProgressBar;
    SearchProgress->setTextVisible(false);
    SearchProgress->hide();
    SearchButton = new QPushButton(QStringLiteral("Search LAN"));
    SaveButton = new QPushButton(QStringLiteral("Save"));
    SaveButton->setEnabled(false);
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    connect(SearchButton, &QPushButton::clicked, this, &TServerSearch::SearchButtonClick);
    connect(SaveButton, &QPushButton::clicked, this, &TServerSearch::SaveButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* lists = new QHBoxLayout;
    // Puts a caption above a list and adds the pair as the next column, from left to right.
    const auto column = [lists](const QString& caption, QWidget* list) {
        auto* box = new QVBoxLayout;
        box->addWidget(new QLabel(caption));
        box->addWidget(list);
        lists->addLayout(box);
    };
    column(QStringLiteral("Computers on the LAN"), ComputersMemo);
    column(QStringLiteral("IP Addresses"), AddressesMemo);
    column(QStringLiteral("Interbase Server found on:"), ServerList);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SearchProgress, 1);
    // Holds the buttons at the right while the progress bar is hidden; once shown, the bar takes
    // the spare width through its stretch of 1.
    buttons->addStretch();
    buttons->addWidget(SearchButton);
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(lists);
    layout->addWidget(new QLabel(QStringLiteral("Click the \"Search LAN\" button to identify the computers on your network")));
    layout->addLayout(buttons);
    return page;
}

void TServerSearch::NextButtonClick()
{
    Pages->setCurrentIndex(1);
}

void TServerSearch::SearchButtonClick()
{
    // A second start during a search would replace the busy cursor and ask for the names again.
    if (IBLANNames1.Searching())
        return;
    SearchButton->setEnabled(false);
    // Held in a member because the wait outlasts this method: the cursor stays busy until
    // searchEnded resets it. All of the searching state is set before GetNames, so the callbacks
    // find it in place.
    busy_.emplace();
    SearchProgress->setValue(0);
    SearchProgress->show();
    IBLANNames1.GetNames();
}

void TServerSearch::searchEnded()
{
    for (const QString& name : IBLANNames1.ComputerNames)
        ComputersMemo->appendPlainText(name);
    for (const QString& address : IBLANNames1.IPAddresses)
        AddressesMemo->appendPlainText(address);
    ServerList->clear();
    ServerList->addItems(IBLANNames1.ServerNames);
    SearchProgress->hide();
    SearchButton->setEnabled(true);
    // The cursor is put back before the message below, which waits for the user.
    busy_.reset();
    const bool found = ServerList->count() > 0;
    // Set both ways, so a search that finds nothing turns off a Save that an earlier one had
    // allowed.
    SaveButton->setEnabled(found);
    if (!found)
        return;
    // The first server stands chosen, so that Save never keeps an empty name.
    ServerList->setCurrentRow(0);
    ui::dialogs().info(QStringLiteral("An Interbase server has been found\rPlease select the server you wish to use and click Save"));
}

void TServerSearch::SaveButtonClick()
{
    // Asks for the selection, not the current row, because a row can be current without being
    // selected.
    const QList<QListWidgetItem*> chosen = ServerList->selectedItems();
    if (chosen.isEmpty() || chosen.first()->text().trimmed().isEmpty()) {
        ui::dialogs().info(QStringLiteral("Please select the server you wish to use."));
        return;
    }
    const QString server = chosen.first()->text();
    try {
        settings::UserSettings key;
        // Both values get the same name. If either write fails the error is shown and the window
        // stays open, so the user can try again or cancel.
        key.writeString(QStringLiteral("Server"), server);
        key.writeString(QStringLiteral("ActiveServer"), server);
    } catch (const settings::SettingsError& e) {
        ui::dialogs().info(e.message());
        return;
    }
    main_.ShowWaitNotice(QStringLiteral("Your changes have been saved."), true);
    accept();
}

// accept and reject both end here, so Save, either Cancel button and the Escape key all stop the
// search before the dialog closes.
void TServerSearch::done(int result)
{
    IBLANNames1.Stop();
    QDialog::done(result);
}
