#pragma once

// The clinical record of one client without its window: the case history
// of each episode (a CASES row) with the rules of saving it, the episode's
// treatments, and per treatment the SOAP note and the picture kept in
// TREATMENTDOCS.

#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/picture/storedpicture.h"
#include "platform/rtf/document.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QVariant>

#include <optional>

// The marker stored for a classification question left unanswered (the
// one-character column keeps the first character of -1).
inline const QString UnansweredMarker = QStringLiteral("-");

// The question asked before a new case history is created.
QString NewCaseQuestion(const QString& title, const QString& surname, const QString& episode);

class PatientNotesData : public QObject {
    Q_OBJECT

public:
    // On the practice's connection; the existence test reads through the
    // shared transaction, as every window's checks do.
    PatientNotesData(db::Connection& connection, db::Transaction& shared, QObject* parent = nullptr);
    ~PatientNotesData() override;

    db::Transaction notestransaction;
    db::Transaction BLOBTRANSACTION;

    db::Query IBQuery1;       // the case history of the chosen episode
    db::Query getepisodes;    // the client's episodes that have one
    db::Query checkforrec;    // the existence test
    db::Query gettreatments;  // the episode's treatments
    db::Query treatcount;
    db::Query getmindate;
    db::Query getmaxdate;
    db::Query PRACTITIONERS;
    db::Query referrals;
    db::Query getoutcomes;    // outcome captions
    db::Query getoutcome;     // discharge status captions
    db::Query BLOBS;          // the selected treatment's note and picture

    int Account() const { return account_; }
    // Every dataset above.
    QList<db::Query*> Datasets();

    // ---- case histories
    // The client's episodes that have a case history, lowest first.
    QList<int> Episodes(int account);
    // Opens the case history of `episode` (episode 1 when none is given),
    // back on the case it showed, with the lookups and the episode's
    // treatments.
    void LoadCase(int account, std::optional<int> episode);
    // Whether the client has a case history for `episode` other than the
    // one numbered `ownCaseId`; says so in a warning. A count that cannot be
    // read counts as one.
    bool CaseExists(const QVariant& episode, const QVariant& ownCaseId = {});
    // A new case history is to be made for the client's current episode:
    // the next new row takes it (unless that episode has one).
    void OfferEpisodeForNewCase(const QVariant& clientEpisode);
    // Posts the case and commits; false (with the reason shown) when the
    // save's checks or the database refused it, the row still as typed.
    bool SaveCase();
    // The episode's treatments counted, or "Error counting treatments".
    QString AppointmentCount();
    // The count AppointmentCount() read last (nothing: none read since the
    // treatments were opened, or it could not be read).
    std::optional<qint64> TreatmentCount() const { return treatmentCount_; }
    // The first and last treatment dates of the case's episode (null: none).
    QVariant FirstTreatmentDate();
    QVariant LastTreatmentDate();

    // ---- the treatment's documents
    // The selected treatment (null: none) and its note, ready to be shown in
    // an editor: typing into it starts an edit of the documents row.
    QVariant Treatment() const;
    rtf::Document& SoapNote() { return soap_; }
    // The picture of the selected treatment, and why a stored value shows
    // none.
    const picture::StoredPicture& Picture() const { return picture_; }
    bool HasPicture() const;
    // Opens the documents of the selected treatment (always, or only when
    // the treatment is not the one open); a note not yet saved is offered
    // for saving first ("Save changes?").
    void LoadDocuments(bool always = true);
    // Posts the note and commits; false when refused (the note kept). A
    // note another station saved since this one was read is never written
    // over: the save is refused as changed by another user, and so is a
    // first note of a treatment that another station gave its first note
    // meanwhile.
    bool SaveDocuments();
    // Drops the note being typed; after a save refused for another
    // station's change, shows the documents as they are stored now.
    void CancelDocuments();
    bool DocumentsEditing() const;
    // Stores `image` as the treatment's picture at `bits` per pixel. The
    // value is made in full before the row is touched: a picture that
    // cannot be converted or packed leaves the stored one as it was.
    bool StorePicture(const QImage& image, int bits);
    // Empties the treatment's picture; its note stays.
    bool DeletePicture();

    // Ends the window's transactions (a commit, as when the window is
    // freed) and forgets the client: every dataset closed, the note and the
    // picture empty, ready for the next client.
    void Clear();

signals:
    // The selected treatment's documents were read again.
    void documentsLoaded();

private:
    void setupCase();
    void setupLookups();
    void setupDocuments();
    void checkCase(db::Query& q);
    void openLookups();
    void reloadTreatments();
    QVariant episodeDate(db::Query& query);
    void noteChanged();
    void readNote();
    void startDocumentsEdit();
    bool postDocuments();
    bool commitDocuments();
    void claimTreatment(const QVariant& treatment);
    void releaseTreatment();

    // Holds the treatment's row while its first documents row is made and
    // committed, so that two stations never make one each.
    db::Transaction treatmentLock_;
    db::Query lockTreatment_;
    db::Query findDocuments_;

    int account_ = 0;
    QVariant offeredEpisode_;  // the episode the next new case takes
    QVariant treatmentsEpisode_;
    std::optional<qint64> treatmentCount_;
    QVariant documentsTreatment_;
    bool documentsOpen_ = false;
    rtf::Document soap_;
    bool readingNote_ = false;
    bool noteTyped_ = false;  // the note differs from the row's SOAP
    bool documentsStale_ = false;  // a save was refused: the row may have changed elsewhere
    picture::StoredPicture picture_;
    QVariant reportedTreatment_;  // whose damaged picture was last reported, and why
    QString reportedProblem_;
};
