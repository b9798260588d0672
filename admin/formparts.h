#pragma once

#include <QDialog>
#include <QList>

class QPlainTextEdit;
class QString;
class QWidget;

// A memo the program writes into and the user only reads.
QPlainTextEdit* readOnlyMemo();

// `widget` under a caption.
QWidget* titled(const QString& title, QWidget* widget);

// A window whose long job runs on the user-interface thread: while the job
// runs, Esc and the window's close button do nothing.
class JobDialog : public QDialog {
    Q_OBJECT

public:
    using QDialog::QDialog;
    bool jobRunning() const { return running_; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void setJobRunning(bool running) { running_ = running; }

    // One run of the job: the window is busy and `buttons` are disabled
    // while it lives.
    class Job {
    public:
        Job(JobDialog& dialog, QList<QWidget*> buttons);
        ~Job();
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;

    private:
        JobDialog& dialog_;
        QList<QWidget*> buttons_;
    };

private:
    bool running_ = false;
};
