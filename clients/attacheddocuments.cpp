/*
 * Decides whether a path may be attached and what should happen when a stored document is opened,
 * without opening or sending anything itself; the caller acts on the answer.
 */
#include "clients/attacheddocuments.h"

#include "core/openfile.h"
#include "platform/net/datagrams.h"
#include "platform/ui/textlimit.h"

#include <QFileInfo>

namespace {

const QString NoSuchFile = QStringLiteral("This file does not exist, please try again");
const QString Apology = QStringLiteral(
    "We apologise but this document cannot be located at this time. This is because either the document\r"
    "has been deleted or it is on a network and your network connection is not working correctly");

// Trimmed before cutting, so leading spaces do not use up the 15 characters. RECEPTION-DESK-1 and
// reception-desk-2 count as the same computer, since they differ first at the sixteenth.
bool sameComputer(const QString& a, const QString& b)
{
    return ui::leftCharacters(a.trimmed(), net::ComputerNameLength)
               .compare(ui::leftCharacters(b.trimmed(), net::ComputerNameLength), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString attachRefusal(const QString& path)
{
    // isFile also turns away a folder.
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile())
        return NoSuchFile;
    // A path of exactly 250 characters passes; 251 is refused.
    if (ui::characterCount(path) > DocumentPathLength)
        return QStringLiteral("The path of this file is longer than the %1 characters a document's path may have. "
                              "Please move the file to a shorter path and try again")
            .arg(DocumentPathLength);
    return {};
}

DocumentOpening documentOpening(const QString& path, const QString& attachedOn, const QString& thisComputer,
                                bool networkPresent)
{
    using Action = DocumentOpening::Action;
    // Tested before the computer names, so a file attached on another computer but reachable by
    // its path is dealt with here, without a request.
    if (QFileInfo::exists(path)) {
        // Opened only as a user would open it: never a program or a launcher.
        const QString refusal = openFileRefusal(path);
        return refusal.isEmpty() ? DocumentOpening{Action::Open, {}} : DocumentOpening{Action::Refuse, refusal};
    }
    if (sameComputer(attachedOn, thisComputer))
        return {Action::Missing,
                QStringLiteral("This document no longer exists on this computer, where it was attached:\r") + path};
    if (networkPresent)
        return {Action::Request, {}};
    return {Action::Apologise, Apology};
}
