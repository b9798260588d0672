/*
 * Shows a patient's balance as a coloured notice with a beep. BalanceShown must be set before the
 * window is shown, because the show event runs FormActivate, which takes the colours and the text
 * from it. Closing deletes the window, so it has to be created with new and not touched
 * afterwards.
 */
#include "billing/patbalance.h"

#include "platform/money.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tpatbalancefrm::Tpatbalancefrm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    Panel1 = new QLabel;
    Panel1->setAlignment(Qt::AlignCenter);
    // Without this the label would not paint the Window colour that FormActivate gives it.
    Panel1->setAutoFillBackground(true);
    Panel1->setMargin(16);
    QFont font(QStringLiteral("Arial"), 16);
    font.setBold(true);
    Panel1->setFont(font);
    CloseButton = new QPushButton(QStringLiteral("Close"));
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1, 1);
    layout->addWidget(CloseButton, 0, Qt::AlignHCenter);
}

void Tpatbalancefrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void Tpatbalancefrm::FormActivate()
{
    QApplication::beep();
    // Money owed shows in red; money in credit in black.
    const bool inCredit = BalanceShown > 0;
    QPalette palette = Panel1->palette();
    // A balance of 12.50 gives white on black; zero or -12.50 gives black on red.
    palette.setColor(QPalette::Window, inCredit ? Qt::black : Qt::red);
    palette.setColor(QPalette::WindowText, inCredit ? Qt::white : Qt::black);
    Panel1->setPalette(palette);
    Panel1->setText(QStringLiteral("Patient balance: ") + Money::fromDouble(BalanceShown).toString());
}
