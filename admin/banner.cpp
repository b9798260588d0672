/*
 * Shows a step's text above a gauge while long work keeps the event loop from running. The text is
 * kept in text_ as well as in the label, so it can be set before the window is shown.
 */
#include "admin/banner.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TfrmBanner* frmBanner = nullptr;

TfrmBanner::TfrmBanner(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setupUi();
}

TfrmBanner::~TfrmBanner()
{
    // Only the banner that frmBanner points to clears it; destroying another one leaves the
    // pointer alone.
    if (frmBanner == this)
        frmBanner = nullptr;
}

void TfrmBanner::setupUi()
{
    setObjectName(QStringLiteral("frmBanner"));
    // Closing deletes the object, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    Panel1 = new QLabel(this);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setWordWrap(true);
    Panel1->setAutoFillBackground(true);
    QPalette p = Panel1->palette();
    p.setColor(QPalette::Window, QColor(0x3a, 0x6e, 0xa5));  // the desktop colour
    p.setColor(QPalette::WindowText, Qt::white);
    Panel1->setPalette(p);
    QFont bold = Panel1->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    Panel1->setFont(bold);
    Gauge1 = new QProgressBar(this);
    Gauge1->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1, 1);
    layout->addWidget(Gauge1);
    resize(480, 120);
}

void TfrmBanner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // text_ wins over a text set straight on Panel1.
    Panel1->setText(text_);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TfrmBanner::ShowBannerText(const QString& text)
{
    text_ = text;
    Panel1->setText(text);
    repaint();
    // This also delivers waiting clicks and timers, so other code may run before the call returns.
    QApplication::processEvents();
}
