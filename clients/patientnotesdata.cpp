/*
 * Loads and saves one client's case history for an episode, with the episode's treatments and the
 * note and picture of the treatment chosen. LoadCase opens the case, the lookups and then the
 * treatments; moving to a treatment reads its documents row through LoadDocuments. SaveCase posts
 * through checkCase and commits notestransaction, while documents are committed in
 * BLOBTRANSACTION, so either can be saved without the other. A third transaction holds a row lock
 * while a treatment's first documents row is inserted. Fields such as account_, treatmentsEpisode_
 * and documentsTreatment_ record what is loaded, and Clear resets them.
 */
#include "clients/patientnotesdata.h"

#include "platform/db/updatesql.h"
#include "platform/db/useraction.h"
#include "platform/rtf/rtf.h"
#include "platform/ui/dialogs.h"

#include <QDate>
#include <QFont>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTextDocument>

namespace {

const QString CaseTable = QStringLiteral("CASES");

// Every column of a case the window writes; a change writes only the ones
// changed, each checked against its value as read.
const QStringList CaseColumns = {
    QStringLiteral("ACCNUMBER"), QStringLiteral("EPISODE"),    QStringLiteral("CONSID"),
    QStringLiteral("DOCID"),     QStringLiteral("ADMDATE"),    QStringLiteral("REASON"),
    QStringLiteral("DIAGNOSIS"), QStringLiteral("PREEXIST"),   QStringLiteral("AGRFUNCOUT"),
    QStringLiteral("DIAGCODE"),  QStringLiteral("PATRESULT"),  QStringLiteral("CONRESULT"),
    QStringLiteral("DISSTATUS"), QStringLiteral("ADMSTATUS"),  QStringLiteral("BODYSITE"),
    QStringLiteral("CAUSE"),     QStringLiteral("REFSOURCE"),  QStringLiteral("REFER_REF"),
    QStringLiteral("CASEREF"),   QStringLiteral("RECURRENT"),  QStringLiteral("TRAUMA"),
    QStringLiteral("CHRONIC"),   QStringLiteral("TPUNIT"),     QStringLiteral("TIMEPRES"),
    QStringLiteral("NUMAPPTS"),  QStringLiteral("ADMITPAIN"),  QStringLiteral("DISPAIN"),
    QStringLiteral("DISDATE"),   QStringLiteral("REVIEWDATE"), QStringLiteral("REFDATE"),
    QStringLiteral("ADMITLETTER"), QStringLiteral("DISLETTER")};

// Shown by CaseExists itself, so its callers can stop without a message of their own.
const QString EpisodeTaken = QStringLiteral("This episode already has a case history! Choose another episode number");

// A write the database refused is told in an information box; the row
// stays as the user typed it.
void refusal(db::Query&, const db::Error& error)
{
    // The message comes before the throw: db::Abort carries no text here, it just ends the post or
    // delete. Cases and documents share this hook.
    ui::dialogs().info(error.userText());
    throw db::Abort();
}

// Fills in a default without overwriting a value that the user or an earlier step has set.
void setWhenNull(db::Field& field, const QVariant& value)
{
    if (field.isNull())
        field.setValue(value);
}

// Notes brought over from other programs are plain text with carriage
// returns between their lines.
QByteArray withLineFeeds(const QByteArray& note)
{
    // RTF and any other recognised format is returned byte for byte; the replacements below are
    // for plain text alone.
    if (rtf::detectFormat(note) != rtf::Format::PlainText)
        return note;
    QByteArray text = note;
    // Pairs go first. The other way round, the carriage return of a pair would become a line feed
    // beside the one already there, and each line break would turn into two.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    return text;
}

}  // namespace

// Builds two sentences with a carriage return between them. For episode 3 the first ends in "is
// number 3" and the second in "episode number 3?". The title and surname are joined with one
// space, so an empty title leaves a space in front.
QString NewCaseQuestion(const QString& title, const QString& surname, const QString& episode)
{
    const QString name = title + QLatin1Char(' ') + surname;
    return name + QStringLiteral("'s current episode is number ") + episode + QStringLiteral("\rCreate a new case history for ") +
           name + QStringLiteral("'s episode number ") + episode + QLatin1Char('?');
}

// The transactions are set apart by purpose. checkforrec reads in the transaction passed in, the
// case and its lists in notestransaction, and the documents in BLOBTRANSACTION. treatmentLock_ is
// separate from all of these, so the row lock can be given up by a rollback that undoes no one's
// edits.
PatientNotesData::PatientNotesData(db::Connection& connection, db::Transaction& shared, QObject* parent)
    : QObject(parent),
      notestransaction(connection),
      BLOBTRANSACTION(connection),
      IBQuery1(connection, &notestransaction),
      // The episode list is read in the transaction the case is read in
      // next: one transaction started at each opening, not two.
      getepisodes(connection, &notestransaction),
      checkforrec(connection, &shared),
      gettreatments(connection, &notestransaction),
      treatcount(connection, &notestransaction),
      getmindate(connection, &notestransaction),
      getmaxdate(connection, &notestransaction),
      PRACTITIONERS(connection, &notestransaction),
      referrals(connection, &notestransaction),
      getoutcomes(connection, &notestransaction),
      getoutcome(connection, &notestransaction),
      BLOBS(connection, &BLOBTRANSACTION),
      treatmentLock_(connection),
      lockTreatment_(connection, &treatmentLock_),
      findDocuments_(connection, &treatmentLock_)
{
    setupCase();
    setupLookups();
    setupDocuments();
}

PatientNotesData::~PatientNotesData()
{
    // The datasets go before their hooks' owner.
    for (db::Query* q : {&IBQuery1, &gettreatments, &BLOBS}) {
        // The hooks are lambdas that capture this and use members such as soap_ and
        // documentsTreatment_. Clearing them first means that none can run while those members are
        // being destroyed.
        q->beforePost = nullptr;
        q->afterScroll = nullptr;
        q->afterPost = nullptr;
        q->afterCancel = nullptr;
        q->onNewRecord = nullptr;
        q->onPostError = nullptr;
        q->onDeleteError = nullptr;
    }
}

void PatientNotesData::setupCase()
{
    IBQuery1.setSQL(QStringLiteral("select * from cases where accnumber = :account and episode = :epi order by episode"));
    QStringList modify = CaseColumns;
    // ACCNUMBER is written when a case is inserted but left out of updates, so an edit cannot move
    // a case to another client.
    modify.removeOne(QStringLiteral("ACCNUMBER"));
    db::applyUpdateSql(IBQuery1, db::updateSqlFor(CaseTable, QStringLiteral("CASEID"), modify, CaseColumns));
    IBQuery1.setKeepRowKey(QStringLiteral("CASEID"));
    IBQuery1.onNewRecord = [this](db::Query& q) {
        // An offered episode number is used for one new case and then forgotten, so a later new
        // case does not start with an outdated number.
        if (!offeredEpisode_.isNull())
            q.field(QStringLiteral("EPISODE")).setValue(offeredEpisode_);
        offeredEpisode_ = {};
    };
    IBQuery1.beforePost = [this](db::Query& q) { checkCase(q); };
    IBQuery1.onPostError = refusal;
    // The episode's treatments follow the case shown, and a new case's episode as it is typed.
    auto followEpisode = [this] {
        const QVariant episode = IBQuery1.isOpen() && !IBQuery1.isEmpty() ? IBQuery1.field(QStringLiteral("EPISODE")).value()
                                                                          : QVariant();
        // The episode is compared first because these signals also come for changes to other
        // columns, which need no new treatment list. Before the first load gettreatments is
        // closed, and LoadCase does the loading itself.
        if (episode != treatmentsEpisode_ && gettreatments.isOpen())
            reloadTreatments();
    };
    connect(&IBQuery1, &db::Query::currentRowChanged, this, followEpisode);
    connect(&IBQuery1, &db::Query::rowChanged, this, followEpisode);

    getepisodes.setSQL(QStringLiteral("select distinct episode from cases where accnumber = :account order by episode"));
    // The case being edited is left out by its CASEID. For a new case the parameter is null, and
    // "is distinct from" then holds for each row with a CASEID, where a plain <> would match
    // nothing.
    checkforrec.setSQL(QStringLiteral("select count(*) from cases where episode = :episode and accnumber = :account "
                                      "and caseid is distinct from :caseid"));
    gettreatments.setSQL(QStringLiteral("select dat_, line, treatnum from pattreat where accnumber = :account and "
                                        "episode = :case order by dat_, treatnum"));
    gettreatments.setKeepRowKey(QStringLiteral("TREATNUM"));
    // Passing false means that a scroll which ends on the treatment already shown does not read
    // its documents again.
    gettreatments.afterScroll = [this](db::Query&) { LoadDocuments(false); };
    const QString episodeRows = QStringLiteral(" from pattreat where accnumber = :account and episode = :case");
    treatcount.setSQL(QStringLiteral("select count(*)") + episodeRows);
    getmindate.setSQL(QStringLiteral("select min(dat_)") + episodeRows);
    getmaxdate.setSQL(QStringLiteral("select max(dat_)") + episodeRows);
}

void PatientNotesData::setupLookups()
{
    PRACTITIONERS.setSQL(QStringLiteral("select * from PHYSIO order by surname, first"));
    referrals.setSQL(QStringLiteral("select * from REFERRAL order by name"));
    getoutcomes.setSQL(QStringLiteral("select * from OUTOPTS where outcome='1' order by caption"));
    getoutcome.setSQL(QStringLiteral("select * from OUTOPTS where discharge = '1' order by caption"));
}

void PatientNotesData::setupDocuments()
{
    BLOBS.setSQL(QStringLiteral("SELECT * FROM TREATMENTDOCS WHERE TREATNUM = :TREATMENT"));
    db::applyUpdateSql(BLOBS, db::updateSqlFor(QStringLiteral("TREATMENTDOCS"), QStringLiteral("DOCNUM"),
                                               {QStringLiteral("SOAP"), QStringLiteral("PICTURE")},
                                               {QStringLiteral("TREATNUM"), QStringLiteral("SOAP"), QStringLiteral("PICTURE")}));
    // Deleting takes the picture away and keeps the row with its note.
    BLOBS.setDeleteSQL(QStringLiteral("update TREATMENTDOCS set picture = null where DOCNUM = :OLD_DOCNUM"));
    // Runs just before the row is written, so the full text of the note goes in here once instead
    // of at each keystroke.
    BLOBS.beforePost = [this](db::Query& q) {
        setWhenNull(q.field(QStringLiteral("TREATNUM")), documentsTreatment_);
        if (noteTyped_)
            q.field(QStringLiteral("SOAP")).setValue(rtf::writeRtf(soap_));
        // An edited row exists already; an inserted one could duplicate a row that another station
        // has just made, so the treatment is claimed first. If the claim throws, the row is not
        // posted.
        if (q.state() == db::DatasetState::Insert)
            claimTreatment(q.field(QStringLiteral("TREATNUM")).value());
    };
    BLOBS.afterPost = [this](db::Query&) { noteTyped_ = false; };
    BLOBS.afterCancel = [this](db::Query&) {
        noteTyped_ = false;
        // Cancelling restores the row but not the text document, so the stored note is read back
        // into it.
        readNote();
    };
    BLOBS.onPostError = refusal;
    BLOBS.onDeleteError = refusal;

    lockTreatment_.setSQL(QStringLiteral("select treatnum from pattreat where treatnum = :treatment with lock"));
    findDocuments_.setSQL(QStringLiteral("select docnum from treatmentdocs where treatnum = :treatment"));

    soap_.body()->setDefaultFont(QFont(QStringLiteral("Arial"), 8));
    connect(soap_.body(), &QTextDocument::contentsChanged, this, &PatientNotesData::noteChanged);
}

// The queries that Clear closes. The two used for claiming a treatment are left out, since
// claimTreatment opens and closes them itself.
QList<db::Query*> PatientNotesData::Datasets()
{
    return {&IBQuery1,  &getepisodes,   &checkforrec, &gettreatments, &treatcount,  &getmindate, &getmaxdate,
            &PRACTITIONERS, &referrals, &getoutcomes, &getoutcome,    &BLOBS};
}

// ---------------------------------------------------------------- case histories

QList<int> PatientNotesData::Episodes(int account)
{
    // The query sorts and removes duplicates, so the list comes back in ascending order with each
    // episode once; a client without cases gives an empty list.
    QList<int> episodes;
    getepisodes.close();
    getepisodes.setParam(QStringLiteral("account"), account);
    getepisodes.open();
    getepisodes.forEachRow([&](const db::RowRef& row) {
        const QVariant episode = row.value(QStringLiteral("EPISODE"));
        if (!episode.isNull())  // a case without an episode cannot be chosen by one
            episodes << episode.toInt();
        return true;
    });
    getepisodes.close();
    return episodes;
}

void PatientNotesData::LoadCase(int account, std::optional<int> episode)
{
    // Set before the query opens, because opening can signal a row change, and the reload that may
    // follow reads account_.
    account_ = account;
    IBQuery1.close();
    IBQuery1.setParam(QStringLiteral("account"), account);
    // Without an episode number, episode 1 is looked for.
    IBQuery1.setParam(QStringLiteral("epi"), episode.value_or(1));
    IBQuery1.open();
    openLookups();
    // The row signals alone would not do: going from one client's episode 1 to another client's
    // episode 1 leaves the episode equal, and followEpisode would keep the first client's
    // treatments.
    reloadTreatments();
}

void PatientNotesData::openLookups()
{
    // Lookups already open are kept, so loading another case does not read them again while they
    // stay open.
    for (db::Query* lookup : {&PRACTITIONERS, &referrals, &getoutcomes, &getoutcome}) {
        if (!lookup->isOpen())
            lookup->open();
    }
}

void PatientNotesData::reloadTreatments()
{
    // Recorded before the list is reopened, so followEpisode compares against the episode being
    // loaded. With no case it is null; the SQL comparison then matches no rows and the list is
    // empty.
    treatmentsEpisode_ = IBQuery1.isOpen() && !IBQuery1.isEmpty() ? IBQuery1.field(QStringLiteral("EPISODE")).value()
                                                                  : QVariant();
    treatmentCount_.reset();
    gettreatments.close();
    gettreatments.setParam(QStringLiteral("account"), account_);
    gettreatments.setParam(QStringLiteral("case"), treatmentsEpisode_);
    gettreatments.open();
    // Called here as well as from afterScroll, so the documents follow the new list even if
    // opening it fires no scroll, as may happen when it is empty.
    LoadDocuments(false);
}

// Tells the user when the episode is taken, so a caller just has to stop. A null episode matches
// no row, counts 0 and returns false; checkCase tests for that separately.
bool PatientNotesData::CaseExists(const QVariant& episode, const QVariant& ownCaseId)
{
    // Starts at 1 so that an exception before the count is read leaves the episode counted as
    // taken.
    qint64 count = 1;
    try {
        checkforrec.close();
        checkforrec.setParam(QStringLiteral("episode"), episode);
        checkforrec.setParam(QStringLiteral("account"), account_);
        checkforrec.setParam(QStringLiteral("caseid"), ownCaseId);
        checkforrec.open();
        count = checkforrec.fieldAt(0).asInteger();
        checkforrec.close();
    } catch (const std::exception&) {
        // Unreadable: better refused than a second case history for one episode.
    }
    if (count > 0) {
        ui::dialogs().warning(EpisodeTaken);
        return true;
    }
    return false;
}

// If the episode already has a case, the user is told and nothing is offered, so the new case
// starts without an episode number.
void PatientNotesData::OfferEpisodeForNewCase(const QVariant& clientEpisode)
{
    offeredEpisode_ = {};
    if (!CaseExists(clientEpisode))
        offeredEpisode_ = clientEpisode;
}

// Runs before a case is posted. Each refusal shows its message and then throws db::Abort, which
// stops the post and leaves the row in editing.
void PatientNotesData::checkCase(db::Query& q)
{
    const bool inserting = q.state() == db::DatasetState::Insert;
    if (inserting) {
        setWhenNull(q.field(QStringLiteral("ACCNUMBER")), account_);
        setWhenNull(q.field(QStringLiteral("REFDATE")), QDate::currentDate());
    }
    db::Field& episode = q.field(QStringLiteral("EPISODE"));
    // An edit may move a case to another episode, but not onto one that has a case.
    const bool episodeMoved = inserting || episode.value() != episode.oldValue();
    if (episodeMoved && CaseExists(episode.value(), inserting ? QVariant() : q.field(QStringLiteral("CASEID")).value()))
        throw db::Abort();
    if (q.field(QStringLiteral("CONSID")).isNull()) {
        ui::dialogs().info(QStringLiteral("Please select a practitioner for this case"));
        throw db::Abort();
    }
    setWhenNull(q.field(QStringLiteral("CHRONIC")), UnansweredMarker);
    setWhenNull(q.field(QStringLiteral("RECURRENT")), UnansweredMarker);
    // A missing episode gets past CaseExists, because a null matches no rows there, and is caught
    // here.
    if (episode.isNull()) {
        ui::dialogs().info(QStringLiteral("Please enter an episode number"));
        throw db::Abort();
    }
    setWhenNull(q.field(QStringLiteral("TRAUMA")), UnansweredMarker);
}

// Returns true when there is nothing to save. On a refused post it returns false without
// committing.
bool PatientNotesData::SaveCase()
{
    if (!db::isEditing(IBQuery1))
        return true;
    try {
        if (!IBQuery1.post())
            return false;
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
        return false;
    }
    // Read before the commit, since LoadCase closes the query. A case moved from episode 2 to 3 is
    // then reloaded as episode 3; looking for 2 again would not find it.
    const QVariant episode = IBQuery1.field(QStringLiteral("EPISODE")).value();
    return db::commitAndReopen(notestransaction, [this, episode] {
        LoadCase(account_, episode.isNull() ? std::nullopt : std::optional<int>(episode.toInt()));
    });
}

QString PatientNotesData::AppointmentCount()
{
    // Cleared first, so that a failed count leaves no number from an earlier one. The method then
    // returns an error text in place of the number.
    treatmentCount_.reset();
    try {
        treatcount.close();
        treatcount.setParam(QStringLiteral("account"), account_);
        treatcount.setParam(QStringLiteral("case"), treatmentsEpisode_);
        treatcount.open();
        const qint64 count = treatcount.fieldAt(0).asInteger();
        treatcount.close();
        treatmentCount_ = count;
        return QString::number(count);
    } catch (const std::exception&) {
        return QStringLiteral("Error counting treatments");
    }
}

QVariant PatientNotesData::episodeDate(db::Query& query)
{
    query.close();
    query.setParam(QStringLiteral("account"), account_);
    query.setParam(QStringLiteral("case"), treatmentsEpisode_);
    query.open();
    // A minimum or maximum over no rows still returns one row, holding null, so an episode without
    // treatments gives a null date. Errors are not caught here and reach the caller.
    const QVariant date = query.fieldAt(0).value();
    query.close();
    return date;
}

QVariant PatientNotesData::FirstTreatmentDate() { return episodeDate(getmindate); }
QVariant PatientNotesData::LastTreatmentDate() { return episodeDate(getmaxdate); }

// ---------------------------------------------------------------- documents

QVariant PatientNotesData::Treatment() const
{
    // A null value stands for no treatment chosen; noteChanged and StorePicture refuse to work
    // when the documents were loaded for it.
    if (!gettreatments.isOpen() || gettreatments.currentRow() < 0)
        return {};
    return gettreatments.field(QStringLiteral("TREATNUM")).value();
}

bool PatientNotesData::HasPicture() const
{
    // Looks at the stored column and not at picture_, so a stored picture that could not be read
    // still counts and can be deleted.
    return BLOBS.isOpen() && BLOBS.currentRow() >= 0 && !BLOBS.field(QStringLiteral("PICTURE")).isNull();
}

bool PatientNotesData::DocumentsEditing() const { return db::isEditing(BLOBS); }

// Settles any open edit before moving on, then reads the documents of the current treatment. With
// always set it reads them even if that treatment is already shown, which commitDocuments needs
// after a save.
void PatientNotesData::LoadDocuments(bool always)
{
    const QVariant treatment = Treatment();
    if (!always && documentsOpen_ && treatment == documentsTreatment_)
        return;
    if (DocumentsEditing()) {
        // The question is asked only if something has changed; an edit without changes is
        // cancelled silently.
        const bool save = BLOBS.hasPendingEdits() &&
                          ui::dialogs().question(QStringLiteral("Save changes?"), ui::Buttons::YesNo) == ui::Answer::Yes;
        if (!save)
            BLOBS.cancel();
        else if (!SaveDocuments())
            return;  // the note stays as typed, on its treatment
        // SaveDocuments commits and calls this method again with always set. By then Treatment()
        // gives the newly chosen treatment, so its documents are already loaded and a second read
        // would be wasted.
        if (!always && treatment == documentsTreatment_ && documentsOpen_)
            return;  // the save read the documents again
    }
    documentsTreatment_ = treatment;
    picture_ = {};
    BLOBS.close();
    // Stays false until the open succeeds. After a failure typing starts no edit, StorePicture
    // refuses, and the next call for the same treatment tries to read again.
    documentsOpen_ = false;
    documentsStale_ = false;
    BLOBS.setParam(QStringLiteral("TREATMENT"), treatment);
    try {
        BLOBS.open();
        documentsOpen_ = true;
        readNote();
        if (!BLOBS.isEmpty())
            picture_ = picture::readStoredPicture(BLOBS.field(QStringLiteral("PICTURE")).asBytes());
    } catch (const std::exception& e) {
        // If the query did not open, this empties the text, so the previous treatment's note is
        // not left showing under the new one.
        readNote();
        ui::dialogs().info(db::errorText(e));
    }
    emit documentsLoaded();
    // Told once as the treatment is chosen, not again each time its note is saved.
    if (!picture_.problem.isEmpty() && (treatment != reportedTreatment_ || picture_.problem != reportedProblem_))
        ui::dialogs().info(picture_.problem);
    // Treatment and problem are both remembered: the same fault on the same treatment is not
    // repeated after a save, but another treatment or another fault is reported.
    reportedTreatment_ = treatment;
    reportedProblem_ = picture_.problem;
}

void PatientNotesData::readNote()
{
    // Clearing and filling the document fires contentsChanged. The flag makes noteChanged ignore
    // that, so that showing a note does not start an edit.
    const QScopedValueRollback guard(readingNote_, true);
    soap_.clearText();
    if (BLOBS.isOpen() && BLOBS.currentRow() >= 0) {
        const QByteArray note = BLOBS.field(QStringLiteral("SOAP")).asBytes();
        if (!note.isEmpty())
            rtf::readDocument(withLineFeeds(note), soap_);
    }
    soap_.setModified(false);
}

void PatientNotesData::startDocumentsEdit()
{
    if (DocumentsEditing())
        return;
    BLOBTRANSACTION.ensureStarted();
    // A treatment without a documents row gets a new one, tied to it by TREATNUM; otherwise the
    // existing row is edited. An edit already under way is kept, so note and picture changes go
    // into the same row.
    if (BLOBS.isEmpty()) {
        BLOBS.append();
        BLOBS.field(QStringLiteral("TREATNUM")).setValue(documentsTreatment_);
    } else {
        BLOBS.edit();
    }
}

void PatientNotesData::noteChanged()
{
    // After the first change noteTyped_ stops the later ones here, so the whole note is not
    // converted to RTF at each keystroke.
    if (readingNote_ || noteTyped_ || !documentsOpen_ || documentsTreatment_.isNull())
        return;
    // The first change starts the edit and marks the note as changed; the
    // note's text is written in full when the row is posted.
    db::runUserAction([this] {
        startDocumentsEdit();
        BLOBS.field(QStringLiteral("SOAP")).setValue(rtf::writeRtf(soap_));
        // Set last: if starting the edit or storing the text throws, the flag stays false and the
        // next change tries again.
        noteTyped_ = true;
    });
}

bool PatientNotesData::SaveDocuments()
{
    if (!DocumentsEditing())
        return true;
    // The guard runs after both calls have returned, so a lock taken during the post is held until
    // the commit is done, and is also given up when the post is refused.
    const auto release = qScopeGuard([this] { releaseTreatment(); });
    return postDocuments() && commitDocuments();
}

// A refused post has been told (by the dataset's error hook or here) and
// leaves the row as typed.
bool PatientNotesData::postDocuments()
{
    try {
        if (BLOBS.post())
            return true;
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    // Marks the loaded row as possibly out of date, for instance when another station changed it.
    // CancelDocuments then reads it again from the database.
    documentsStale_ = true;
    return false;
}

bool PatientNotesData::commitDocuments()
{
    // The treatment is still the same after a save, so without true LoadDocuments could return
    // before reading anything.
    return db::commitAndReopen(BLOBTRANSACTION, [this] { LoadDocuments(true); });
}

// Two stations may each start the first note or picture of a treatment. Its
// PATTREAT row is locked from before the documents row is inserted until
// that row is committed (releaseTreatment), so the second station is told
// at once that the treatment is busy, or finds the row the first one made.
void PatientNotesData::claimTreatment(const QVariant& treatment)
{
    try {
        treatmentLock_.ensureStarted();
        lockTreatment_.close();
        lockTreatment_.setParam(QStringLiteral("treatment"), treatment);
        lockTreatment_.open();
        lockTreatment_.isEmpty();  // the lock is taken as the row is fetched
        lockTreatment_.close();
        findDocuments_.close();
        findDocuments_.setParam(QStringLiteral("treatment"), treatment);
        findDocuments_.open();
        const bool madeElsewhere = !findDocuments_.isEmpty();
        findDocuments_.close();
        // Another station committed its row before this lock was taken. Throwing stops the insert
        // that would have given the treatment a second documents row.
        if (madeElsewhere)
            throw db::Error(db::Error::changedByAnotherUserText());
    } catch (...) {
        // A failed claim gives the lock up at once; after a successful one it is kept, and the
        // caller that started the post releases it.
        releaseTreatment();
        throw;
    }
}

void PatientNotesData::releaseTreatment()
{
    // Nothing is written in this transaction, so a rollback is enough to drop the lock. It does
    // nothing when no claim was made, which lets callers release without checking.
    if (treatmentLock_.active())
        treatmentLock_.rollback();
}

void PatientNotesData::CancelDocuments()
{
    if (DocumentsEditing())
        BLOBS.cancel();
    // Tested after the cancel, so that LoadDocuments finds no open edit and has no question to
    // ask.
    if (documentsStale_)
        LoadDocuments(true);
}

bool PatientNotesData::StorePicture(const QImage& image, int bits)
{
    if (!documentsOpen_ || documentsTreatment_.isNull())
        return false;
    QByteArray value;
    try {
        // The image is converted before an edit is started, so one that is refused leaves the
        // documents row untouched.
        value = picture::storePicture(image, bits);
    } catch (const picture::PictureError& e) {
        ui::dialogs().info(QString::fromUtf8(e.what()));
        return false;
    }
    // Remembered before the edit starts, to tell later whether the edit was begun for this picture
    // alone.
    const bool wasEditing = DocumentsEditing();
    const auto release = qScopeGuard([this] { releaseTreatment(); });
    QVariant previous;
    bool placed = false;
    try {
        startDocumentsEdit();
        db::Field& stored = BLOBS.field(QStringLiteral("PICTURE"));
        previous = stored.value();
        stored.setValue(value);
        placed = true;
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    if (placed && postDocuments())
        return commitDocuments();
    // Refused: the stored picture stays as it was, a note being typed stays.
    if (DocumentsEditing()) {
        // An edit begun just for the picture is cancelled whole. If the user was already editing,
        // the old picture value is put back and the edit stays open, so the typed note is kept.
        if (!wasEditing && !noteTyped_)
            CancelDocuments();
        else
            BLOBS.field(QStringLiteral("PICTURE")).setValue(previous);
    }
    return false;
}

bool PatientNotesData::DeletePicture()
{
    // Refused during an edit, because the deletion is committed and the documents are read again,
    // which would collide with unsaved changes.
    if (DocumentsEditing() || !HasPicture())
        return false;
    try {
        BLOBTRANSACTION.ensureStarted();
        // Runs the delete statement set in setupDocuments, which empties the PICTURE column. The
        // reload after the commit then shows the row again with its note.
        if (!BLOBS.remove())
            return false;
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
        return false;
    }
    return commitDocuments();
}

void PatientNotesData::Clear()
{
    // Ends the transactions this object owns before closing the queries; the shared one that
    // checkforrec reads in is left to its owner. Changes not yet posted are not saved here, so
    // SaveCase and SaveDocuments must come first if they are to be kept.
    releaseTreatment();
    for (db::Transaction* transaction : {&notestransaction, &BLOBTRANSACTION}) {
        if (transaction->active())
            transaction->commit();
    }
    for (db::Query* q : Datasets()) {
        q->close();
        q->setKeptKey(QVariant());  // the next client's rows start at their first
    }
    account_ = 0;
    offeredEpisode_ = {};
    treatmentsEpisode_ = {};
    treatmentCount_.reset();
    documentsTreatment_ = {};
    documentsOpen_ = false;
    documentsStale_ = false;
    noteTyped_ = false;
    {
        // Emptying the text fires contentsChanged as typing does, so it is marked as reading here
        // too.
        const QScopedValueRollback guard(readingNote_, true);
        soap_.clearText();
        soap_.setModified(false);
    }
    picture_ = {};
    // Forgotten as well, so that a picture problem is told again if the same treatment is opened
    // later.
    reportedTreatment_ = {};
    reportedProblem_.clear();
}
