/*
 * Shows a borderless notice that stays on top, sizes itself to its text and can close itself. Each
 * show runs FormActivate(), which sets text, width and position and, with AutoClose, starts the
 * single-shot timer; the timer closes the window, and closeEvent() queues the signal. WaitText and
 * AutoClose must therefore be set before the window is shown.
 */
#include "core/wait.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TDisplaywait::TDisplaywait(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setupUi();
}

void TDisplaywait::setupUi()
{
    setObjectName(QStringLiteral("Displaywait"));
    Panel1 = new QLabel(QStringLiteral("Please wait... this may take several minutes..."), this);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(3);
    Panel1->setMargin(2);
    Panel1->setAutoFillBackground(true);
    Panel1->setStyleSheet(QStringLiteral(
        "QLabel { background: silver; color: black; font-weight: bold; font-size: 8pt; "
        "border: 1px solid black; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
    resize(320, 41);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1500);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TDisplaywait::Timer1Timer);
}

void TDisplaywait::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormActivate();
}

void TDisplaywait::FormActivate()
{
    if (!WaitText.isEmpty())
        Panel1->setText(WaitText);
    // A text 200 pixels wide gives a window of 300; an empty WaitText measures 0 and keeps both
    // the width and the default text.
    const int textWidth = QFontMetrics(font()).horizontalAdvance(WaitText);
    if (textWidth > 0)
        resize(int(1.5 * textWidth), height());
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
    move(desktop.left() + desktop.width() - width(), desktop.top() + 20);
    // Paints at once, since the caller may start long work before the event loop runs again.
    repaint();
    if (AutoClose)
        Timer1->start();
}

void TDisplaywait::Timer1Timer()
{
    Timer1->stop();
    close();
}

void TDisplaywait::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Queued, so that a receiver that frees the window does so after this handler has returned.
    if (AutoClose)
        QMetaObject::invokeMethod(this, &TDisplaywait::closedByItself, Qt::QueuedConnection);
}
