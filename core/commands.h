#pragma once

// The main window's command table: every menu item, toolbar button and side
// bar item with what it needs first (a connection, a current client, a
// right), its refusal text and what it runs. A command whose window is not
// part of the program yet has no action and stays disabled.

#include "platform/ui/dialogs.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

enum class Needs { Nothing, Connection, Client };

struct Command {
    // "&Tables|Consultants...", "toolbar|Diary", "sidebar|User|Log In", a
    // client page's bar "pagebar|Treatment Options|Give Treatment", button
    // "page|Events|Give treatment" or context menu "popup|Group Invoices|Pay Invoice"
    QString place;
    QString handler;  // the handler's name, e.g. "Consultants1Click"
    int tag = -1;     // side bar items: the Tag the bar dispatches on
    QKeySequence shortcut;
    Needs needs = Needs::Nothing;
    QString needsRefusal;
    ui::BoxKind needsRefusalKind = ui::BoxKind::Info;
    int right = -1;  // the HasUserRight bit, -1 for none
    QString rightRefusal;
    ui::BoxKind rightRefusalKind = ui::BoxKind::Info;
    std::function<void()> run;

    bool available() const { return bool(run); }
    QString caption() const { return place.section(QLatin1Char('|'), -1); }
};

// What the checks look at.
struct CommandState {
    bool connected = false;
    bool clientCurrent = false;
    std::function<bool(int)> hasRight;
};

// Checks what the command needs, in order: connection or client, then right;
// shows the refusal and answers false when one is missing.
bool mayRun(const Command& command, const CommandState& state);

// Checks, then runs the command; an error it raises is shown in an
// information box.
void runCommand(const Command& command, const CommandState& state);

// The table, without actions. The main window gives actions to its own
// commands; each subsystem gives actions to the commands of its windows at
// start-up (its commands.cpp, through Tmainform::SetCommandAction).
QList<Command> commandTable();

// The sixteen letter types, in the order of the side bar's "Client Letters"
// items 1 to 16 (item 0 is "View Patient Letters"): the setting that holds
// the type's title, the caption without one, and the commands of the type's
// client letter and of its template editing, which show the title once one
// is stored.
struct LetterType {
    const char* titleValue;  // "standard", ..., "userdef10"
    const char* caption;     // "Standard", ..., "Userdefined 10"
    int tag;                 // the side bar item's Tag
    const char* letterHandler;
    const char* templatePlace;  // its place in the Letters menu
    const char* templateHandler;
};
const QList<LetterType>& letterTypes();

// Shows a box of the given kind.
void showBox(ui::BoxKind kind, const QString& text);
