#pragma once

// The client day list: a list of today's clients made by hand from the
// practice's clients, one click from making each current. It lives as long
// as the program, can sit in the main window's side bar, and forgets its
// clients when another practice is opened.

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QFontMetrics>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class Tmainform;
namespace grid {
class DataGrid;
}

// The day list's line for a client: account, surname, first name and home
// telephone joined by single blanks.
QString DayListLine(const db::Query& client);
// Whether a line needs its hint to be read whole: wider than the list's
// room for it (the list's width less 5 pixels).
bool DayListLineCut(const QFontMetrics& metrics, const QString& line, int listWidth);

class TfrmDayList : public QWidget {
    Q_OBJECT

public:
    explicit TfrmDayList(Tmainform* main);
    ~TfrmDayList() override;

    db::Transaction IBTransaction1;
    db::Query clients;

    QWidget* DayListPanel = nullptr;  // the part that docks into the side bar
    QListWidget* DayList = nullptr;
    QPushButton* UnDockButton = nullptr;
    QPushButton* RemoveButton = nullptr;  // "X"
    QPushButton* DockButton = nullptr;    // "Dock..."
    QPushButton* PrintButton = nullptr;
    QLineEdit* Search = nullptr;
    grid::DataGrid* ClientGrid = nullptr;
    QLabel* Hint = nullptr;  // the whole text of a line cut short
    QTimer HintTimer;

    QString DatabaseName;  // the practice the list was made for
    bool Docked() const { return docked_; }

    void OpenClients();
    void SearchChange(const QString& text);
    void ClientDoubleClick();
    // Makes the line's client current.
    void DayListClick(QListWidgetItem* line);
    void RemoveClick();
    void DockClick();
    void UnDockClick();
    void PrintClick();
    // What the main window's "Day List" does while the list exists: the
    // list back in its window, which shows again.
    void ShowAgain();
    void HideDayListHint();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUi();
    void showHint(QListWidgetItem* line);
    void rememberPractice();
    // The side bar's User page as it was, and the panel back in this window.
    void restoreUserPage();

    Tmainform* main_;
    QWidget* listPlace_ = nullptr;  // where the panel sits in the window
    QPointer<QWidget> dockHost_;    // the side bar page holding the panel
    QListWidgetItem* hinted_ = nullptr;
    bool docked_ = false;
};

// The main window's "Day List": the list shown, made first when there is none.
void ShowDayList(Tmainform& main);
