#pragma once

// Ending a client's episode without its window: the outcome and discharge
// status chosen for the episode go into OUTCOME and the client moves on to
// the next episode number, both in one transaction. Two stations ending the
// same episode: the second is refused and writes nothing.

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QVariant>

class EpisodeEnd {
public:
    explicit EpisodeEnd(db::Connection& connection);
    EpisodeEnd(const EpisodeEnd&) = delete;
    EpisodeEnd& operator=(const EpisodeEnd&) = delete;

    static const QString AlreadyEnded;  // "This episode has already been ended"

    db::Transaction IBTransaction1;
    db::Query query1;          // the outcomes offered (OPTIONS, CAPTION, OCPPP)
    db::Query dischargecodes;  // the discharge statuses offered (OPTIONS, CAPTION)
    db::Query episodeend;      // counts the episode's outcomes
    db::Query outcometable;    // writes the outcome
    db::Query patper;          // moves the client to the next episode

    // The outcomes of the outcome measurement scheme or the practice's own.
    enum class CodeType { Ocppp, UserDefined };
    // Opens the outcome list of `type` and the discharge statuses; throws db::Error.
    void OpenLists(CodeType type);
    // The OPTIONS number of the current row of a list; null when it has none.
    static QVariant ChosenOption(const db::Query& list);

    // Whether the episode has no outcome yet. A count that cannot be read
    // is shown and counts as ended.
    bool EpisodeNotEnded(int account, int episode);
    // Writes the episode's outcome in the transaction (started when needed);
    // throws db::Error.
    void RecordOutcome(int account, int episode, const QVariant& outcome, const QVariant& discharge);
    // Moves the client from `episode` to the next one in the transaction,
    // only while `episode` is still the client's; false when it is no
    // longer (another station ended it meanwhile). Throws db::Error.
    bool MoveToNextEpisode(int account, int episode);
};
