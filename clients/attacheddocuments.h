#pragma once

// Documents attached to a client: references to files anywhere on the
// practice's computers, each with the name of the computer that attached
// it. What may be attached, and what opening one comes to on this computer.

#include <QString>

// The widths of the document's path and description in the database.
inline constexpr int DocumentPathLength = 250;
inline constexpr int DocumentDescriptionLength = 250;

// Why `path` cannot be attached (empty when it can): it names no file, or a
// path longer than its column holds.
QString attachRefusal(const QString& path);

// What the open button does with a document.
struct DocumentOpening {
    enum class Action {
        Open,       // hand it to the program the desktop opens it with
        Refuse,     // it is there but is not a document a user opens (`message` says why)
        Missing,    // attached on this computer and no longer there (`message`)
        Request,    // ask the other stations to open it (it was attached on another computer)
        Apologise,  // another computer's, and no network to ask (`message`)
    };
    Action action = Action::Open;
    QString message;
};

// `attachedOn` is the document's COMPUTERNAME, `thisComputer` this computer's
// name; names are compared by their first 15 characters without regard to
// case, as stations compare them.
DocumentOpening documentOpening(const QString& path, const QString& attachedOn, const QString& thisComputer,
                                bool networkPresent);
