/*
 * Lays out a prompt, an edit line and two buttons; OK and Cancel only end the dialog with accept
 * or reject, and the text stays in Edit1 for the caller.
 */
#include "core/inputwp.h"
#include "platform/ui/textlimit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmWPInputQuery::TfrmWPInputQuery(QWidget* parent) : QDialog(parent) { setupUi(); }

void TfrmWPInputQuery::setupUi()
{
    setObjectName(QStringLiteral("frmWPInputQuery"));
    Label1 = new QLabel(this);
    Label1->setWordWrap(true);
    // Label1 has no text yet when the dialog's size is fixed, so this minimum reserves the room
    // for a wrapped prompt.
    Label1->setMinimumSize(331, 42);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2 = new QLabel(QStringLiteral("Filter name"), this);
    Edit1 = new QLineEdit(this);
    ui::limitCharacters(*Edit1, 100);
    Label2->setBuddy(Edit1);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0, 1, 2);
    layout->addWidget(Label2, 1, 0);
    layout->addWidget(Edit1, 1, 1);
    layout->addLayout(buttons, 2, 0, 1, 2);
    // Comes last because the size hint is taken from the finished layout.
    setFixedSize(sizeHint());
}
