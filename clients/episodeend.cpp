/*
 * Holds the database side of ending an episode: the lists of outcome and discharge options, the
 * check for an earlier ending, the outcome record and the step to the next episode number. All
 * five queries share one transaction, which these methods start when needed but never commit. The
 * caller therefore decides when the record and the new number become permanent, and can keep or
 * drop both together.
 */
#include "clients/episodeend.h"

#include "platform/ui/dialogs.h"

const QString EpisodeEnd::AlreadyEnded = QStringLiteral("This episode has already been ended");

EpisodeEnd::EpisodeEnd(db::Connection& connection)
    : IBTransaction1(connection),
      query1(connection, &IBTransaction1),
      dischargecodes(connection, &IBTransaction1),
      episodeend(connection, &IBTransaction1),
      outcometable(connection, &IBTransaction1),
      patper(connection, &IBTransaction1)
{
    query1.setSQL(QStringLiteral(
        "select options, caption, ocppp from outopts where ocppp = :ocppp and outcome = '1' order by caption"));
    dischargecodes.setSQL(QStringLiteral("select options,caption from outopts where discharge = '1'"));
    episodeend.setSQL(QStringLiteral("select count(*) from outcome where accnumber = :account and episode = :episode"));
    outcometable.setSQL(QStringLiteral(
        "insert into outcome (ACCNUMBER, EPISODE, OUTCOME, DISCHARGE) values (:account, :episode, :outcome, :discharge)"));
    // The test on the old episode number makes the step happen once: account 120 at episode 3
    // moves to 4, and a repeat with 3 matches no row.
    patper.setSQL(QStringLiteral(
        "update patper set episode = episode + 1 where accnumber = :account and episode = :episode"));
    for (db::Query* list : {&query1, &dischargecodes}) {
        list->setKeepRowKey(QStringLiteral("OPTIONS"));
        list->beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    }
}

void EpisodeEnd::OpenLists(CodeType type)
{
    query1.close();
    // The flag is compared as text: "1" lists the options marked as OCPPP codes, "0" the others.
    query1.setParam(QStringLiteral("ocppp"), type == CodeType::Ocppp ? QStringLiteral("1") : QStringLiteral("0"));
    query1.open();
    dischargecodes.close();
    dischargecodes.open();
}

QVariant EpisodeEnd::ChosenOption(const db::Query& list)
{
    // With nothing chosen the result is an invalid QVariant, not an empty text, so callers can
    // tell the two apart.
    if (!list.isOpen() || list.currentRow() < 0)
        return {};
    return list.field(QStringLiteral("OPTIONS")).value();
}

bool EpisodeEnd::EpisodeNotEnded(int account, int episode)
{
    try {
        IBTransaction1.ensureStarted();
        episodeend.close();
        episodeend.setParam(QStringLiteral("account"), account);
        episodeend.setParam(QStringLiteral("episode"), episode);
        episodeend.open();
        // The count gives one row in any case; 0 means that no outcome is recorded for this
        // account and episode.
        const bool notEnded = episodeend.fieldAt(0).asInteger() == 0;
        episodeend.close();
        return notEnded;
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
        // A failed check counts as ended, so an episode is not ended on an unknown state; the
        // error has been shown by then.
        return false;
    }
}

void EpisodeEnd::RecordOutcome(int account, int episode, const QVariant& outcome, const QVariant& discharge)
{
    // Unlike the check above, errors are not caught here but reach the caller, who has the
    // transaction to roll back.
    IBTransaction1.ensureStarted();
    outcometable.setParam(QStringLiteral("account"), account);
    outcometable.setParam(QStringLiteral("episode"), episode);
    outcometable.setParam(QStringLiteral("outcome"), outcome);
    outcometable.setParam(QStringLiteral("discharge"), discharge);
    outcometable.execSQL();
}

bool EpisodeEnd::MoveToNextEpisode(int account, int episode)
{
    IBTransaction1.ensureStarted();
    patper.setParam(QStringLiteral("account"), account);
    patper.setParam(QStringLiteral("episode"), episode);
    patper.execSQL();
    // False means that the client was no longer at this episode, or that there is no such account,
    // and nothing was changed.
    return patper.rowsAffected() == 1;
}
