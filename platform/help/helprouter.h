#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QTextBrowser;
class QWidget;

namespace help {

// F1 help: each window names its topic page, shown from the "help" folder
// beside the program in one help window. A page that is missing falls back
// to "welcome.htm".
class HelpRouter : public QObject {
    Q_OBJECT

public:
    explicit HelpRouter(QObject* parent = nullptr);
    ~HelpRouter() override;

    static inline const QString WelcomePage = QStringLiteral("welcome.htm");

    // The file shown for a topic (the welcome page when the topic's is missing).
    QString pageFor(const QString& topic) const;
    void showTopic(const QString& topic);
    // Closes the help window when it is open.
    void closeWindow();
    // The page last shown, for tests.
    const QString& shownPage() const { return shownPage_; }

    // Makes F1 in `window` show `topic`.
    void attach(QWidget* window, const QString& topic);

private:
    QPointer<QTextBrowser> browser_;
    QString shownPage_;
};

}  // namespace help
