/*
 * Shows a topic's help page, or the welcome page, in one window reused until it closes.
 */
#include "platform/help/helprouter.h"

#include "platform/settings/paths.h"

#include <QFileInfo>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>

namespace help {

HelpRouter::HelpRouter(QObject* parent) : QObject(parent) {}

// The browser has no parent, so it is freed here; the QPointer is null if it has already gone.
HelpRouter::~HelpRouter() { delete browser_; }

QString HelpRouter::pageFor(const QString& topic) const
{
    const QString page = settings::programFile(QStringLiteral("help/") + topic);
    if (!topic.isEmpty() && QFileInfo(page).isFile())
        return page;
    return settings::programFile(QStringLiteral("help/") + WelcomePage);
}

void HelpRouter::showTopic(const QString& topic)
{
    shownPage_ = pageFor(topic);
    if (!browser_) {
        browser_ = new QTextBrowser;
        // Closing deletes the window and so clears the QPointer; the next showTopic builds a new
        // one.
        browser_->setAttribute(Qt::WA_DeleteOnClose);
        browser_->setWindowTitle(QStringLiteral("Kestrix Premium Help"));
        browser_->setOpenLinks(true);
        browser_->resize(640, 520);
    }
    browser_->setSource(QUrl::fromLocalFile(shownPage_));
    browser_->show();
    browser_->raise();
}

void HelpRouter::closeWindow()
{
    if (browser_)
        browser_->close();
}

void HelpRouter::attach(QWidget* window, const QString& topic)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), window);
    shortcut->setContext(Qt::WindowShortcut);
    // The lambda holds its own copy of the topic, and the connection ends with the router.
    connect(shortcut, &QShortcut::activated, this, [this, topic] { showTopic(topic); });
}

}  // namespace help
