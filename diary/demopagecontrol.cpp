/*
 * Moves two pages of the main window's tab widget into this dialog's own and later puts them back.
 * The constructor records each page's title and visibility and which page was current, then takes
 * the pages out. giveBack restores all of it, called by done when the dialog closes or else by the
 * destructor, and events_ going null makes a second call do nothing.
 */
#include "diary/demopagecontrol.h"

#include "core/main.h"

#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

Tfrmdemopagecontrol::Tfrmdemopagecontrol(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmdemopagecontrol"));
    setWindowTitle(QStringLiteral("Patient events, invoices and payments."));
    setWindowState(Qt::WindowMaximized);
    patientpagecontrol = new QTabWidget;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(patientpagecontrol);

    // The main window's page indexes stand for its pages, so the lending is
    // kept from its page handlers and undone in the same places.
    QTabWidget* pages = mainform->PageControl1;
    const QSignalBlocker quiet(pages);
    // Read before any removeTab: taking a tab out moves the current index and drops the tab's
    // title and visibility.
    mainPage_ = pages->currentIndex();
    events_ = pages->widget(Tmainform::EventsPage);
    account_ = pages->widget(Tmainform::AccountPage);
    eventsTitle_ = pages->tabText(Tmainform::EventsPage);
    accountTitle_ = pages->tabText(Tmainform::AccountPage);
    eventsShown_ = pages->isTabVisible(Tmainform::EventsPage);
    accountShown_ = pages->isTabVisible(Tmainform::AccountPage);
    // giveBack inserts in the reverse order, so each insertTab meets the same set of tabs its page
    // was removed from.
    pages->removeTab(Tmainform::AccountPage);
    pages->removeTab(Tmainform::EventsPage);
    patientpagecontrol->addTab(events_, eventsTitle_);
    patientpagecontrol->addTab(account_, accountTitle_);
    events_->show();
    account_->show();
}

// While lent, the pages are children of this dialog, and Qt would delete them along with it if
// they were not returned first.
Tfrmdemopagecontrol::~Tfrmdemopagecontrol() { giveBack(); }

void Tfrmdemopagecontrol::done(int result)
{
    // Before QDialog::done, so the main window has its pages again by the time finished is
    // emitted.
    giveBack();
    QDialog::done(result);
}

void Tfrmdemopagecontrol::giveBack()
{
    if (!events_)
        return;
    QTabWidget* pages = mainform->PageControl1;
    const QSignalBlocker quiet(pages);
    // clear takes the pages out without deleting them.
    patientpagecontrol->clear();
    pages->insertTab(Tmainform::EventsPage, events_, eventsTitle_);
    pages->insertTab(Tmainform::AccountPage, account_, accountTitle_);
    pages->setTabVisible(Tmainform::EventsPage, eventsShown_);
    pages->setTabVisible(Tmainform::AccountPage, accountShown_);
    pages->setCurrentIndex(mainPage_);
    events_ = account_ = nullptr;
}
