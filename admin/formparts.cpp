/*
 * Supplies the admin windows with small widget builders and with a dialog base that refuses to
 * close while its job runs.
 */
#include "admin/formparts.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

QPlainTextEdit* readOnlyMemo()
{
    auto* memo = new QPlainTextEdit;
    memo->setReadOnly(true);
    return memo;
}

QWidget* titled(const QString& title, QWidget* widget)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(title));
    layout->addWidget(widget);
    return box;
}

void JobDialog::reject()
{
    if (!running_)
        QDialog::reject();
}

// accept() is not held back, so a job may still close its own window.
void JobDialog::closeEvent(QCloseEvent* event)
{
    if (running_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

JobDialog::Job::Job(JobDialog& dialog, QList<QWidget*> buttons) : dialog_(dialog), buttons_(std::move(buttons))
{
    dialog_.running_ = true;
    for (QWidget* button : std::as_const(buttons_))
        button->setEnabled(false);
}

JobDialog::Job::~Job()
{
    // The buttons come back enabled even if one was disabled before the job began.
    dialog_.running_ = false;
    for (QWidget* button : std::as_const(buttons_))
        button->setEnabled(true);
}
