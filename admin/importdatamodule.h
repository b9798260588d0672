#pragma once

// The table transfer of the other practice program's import: a new practice
// made from the master database and filled from the work copies of the
// program's tables, step by step, one prepared insert a step and a commit
// every 100 rows. The practice is filled under a temporary name beside its
// place in the data folder and takes its name only when it is whole: a
// transfer that fails or is cancelled leaves no practice behind, and an
// existing practice is never written to.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace parlowe {

// What the wizard hands over: the practice to make, the work folder and the
// accounts (by id) the user made groups and health companies.
struct ImportChoice {
    QString practiceName;
    QString workFolder;
    QList<qint64> groups;
    QList<qint64> healthCompanies;
};

}  // namespace parlowe

class TImportDataModule {
public:
    TImportDataModule();
    ~TImportDataModule();
    TImportDataModule(const TImportDataModule&) = delete;
    TImportDataModule& operator=(const TImportDataModule&) = delete;

    enum class Outcome {
        Imported,    // the practice is in place, complete
        Refused,     // the source tables cannot be imported; nothing was made
        NotCreated,  // no practice could be made (no master, the name is taken)
        Cancelled,   // stopped by the user; nothing is left of it
        Failed,      // an error ended the transfer; nothing is left of it
    };

    // The login the new practice is made and filled with.
    QString UserName;
    QString Password;

    // The banner: a step's text (the banner is shown), its rows (the gauge's
    // maximum), each row done, and the step's end (the banner is hidden).
    std::function<void(const QString& text)> onBanner;
    std::function<void(qint64 rows)> onGaugeMaximum;
    std::function<void(qint64 done)> onGauge;
    std::function<void()> onBannerHidden;
    std::function<void(int milliseconds)> pause;
    // A row that could not be written, with the reason, as it happens.
    std::function<void(const QString& message)> onRowFailed;
    // Asked between rows; true ends the transfer as cancelled.
    std::function<bool()> stopRequested;

    Outcome Transfer(const parlowe::ImportChoice& choice);
    // Why the transfer did not import, for Refused, NotCreated and Failed
    // (NotCreated: empty when the master database is missing).
    const QString& problem() const { return problem_; }
    // Every row that could not be written (or a note that found no
    // treatment), with the reason.
    const QStringList& failures() const { return failures_; }
    // The new practice file (after Imported).
    const QString& practiceFile() const { return target_; }

    // What the work copies lack for the transfer: a table missing, damaged
    // or without a column it reads. Empty when they will do.
    static QString sourceProblem(const QString& workFolder);

    static constexpr int CommitEvery = 100;
    static const QString CannotCreate;

private:
    struct Work;
    struct Step;
    class SourceRow;
    QList<Step> steps();
    bool createPractice(const QString& name);
    void prepareLinks(const parlowe::ImportChoice& choice);
    void addSettingsRow();
    void runStep(const Step& step);
    void runStatement(const QString& banner, const QString& sql);
    void commit();
    void rowFailed(const QString& message);
    void discardPractice();
    void finishPractice();

    QString problem_;
    QStringList failures_;
    QString target_;
    QString scratch_;
    QString workFolder_;
    std::unique_ptr<Work> work_;
};
