/*
 * Lays out three one-line fields above OK and Cancel; the form saves nothing itself, and the text
 * stays in the public fields for whoever opened it to read.
 */
#include "letters/InfoU.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TInfoForm::TInfoForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Document Information"));
    auto* form = new QFormLayout(this);
    TitleEdit = new QLineEdit;
    // QLineEdit cuts longer text to this length, whether it is typed or set by code.
    TitleEdit->setMaxLength(40);
    CommentEdit = new QLineEdit;
    SubjectEdit = new QLineEdit;
    form->addRow(QStringLiteral("Title"), TitleEdit);
    form->addRow(QStringLiteral("Comment"), CommentEdit);
    form->addRow(QStringLiteral("Subject"), SubjectEdit);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    setMinimumWidth(380);
}
