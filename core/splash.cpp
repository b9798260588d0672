/*
 * Draws the program's picture in code, with no image file, and builds the splash window around it.
 * The window is a black frame holding the picture, with the version and build texts laid over it
 * as separate labels, so the picture itself carries neither and can be used elsewhere. A QPixmap
 * needs the application object, so both can be made only once that exists.
 */
#include "core/splash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

const QString ProgramVersionText = QStringLiteral("2.4.0.4");
const QString BuildText = QStringLiteral("BUILD 22/05/2005");

TSplashScreen* SplashScreen = nullptr;

// The size is repeated as 396 by 257 in TSplashScreen::setupUi, and the two must change together.
QPixmap KestrixPicture()
{
    QPixmap picture(396, 257);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, picture.height());
    gradient.setColorAt(0, QColor(0x1f, 0x3a, 0x5f));
    gradient.setColorAt(1, QColor(0x0b, 0x16, 0x26));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(40);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(0, 40, picture.width(), 60), Qt::AlignCenter, QStringLiteral("Kestrix"));
    title.setPixelSize(24);
    title.setBold(false);
    // The painter holds its own copy of the font, so changes to title take effect only when it is
    // set again.
    painter.setFont(title);
    painter.drawText(QRect(0, 95, picture.width(), 40), Qt::AlignCenter, QStringLiteral("Premium"));
    return picture;
}

TSplashScreen::TSplashScreen(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setupUi();
}

void TSplashScreen::setupUi()
{
    setObjectName(QStringLiteral("SplashScreen"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    // The black background shows as a 6-pixel edge on each side, making the window 408 by 269.
    constexpr int Border = 6;
    setFixedSize(396 + 2 * Border, 257 + 2 * Border);

    Image1 = new QLabel(this);
    Image1->setPixmap(KestrixPicture());
    Image1->setGeometry(Border, Border, 396, 257);

    // Created after Image1, and so stacked above it; siblings made later are drawn on top.
    Label1 = new QLabel(ProgramVersionText, this);
    QFont versionFont(QStringLiteral("Arial"));
    versionFont.setPixelSize(35);
    Label1->setFont(versionFont);
    Label1->setStyleSheet(QStringLiteral("color: white;"));
    Label1->setGeometry(Border, Border + 150, 396, 45);
    Label1->setAlignment(Qt::AlignCenter);

    Label2 = new QLabel(BuildText, this);
    QFont buildFont(QStringLiteral("Arial"));
    buildFont.setBold(true);
    Label2->setFont(buildFont);
    Label2->setStyleSheet(QStringLiteral("color: white;"));
    Label2->setGeometry(Border, Border + 205, 396, 24);
    Label2->setAlignment(Qt::AlignCenter);

    // Needs the fixed size set above. On a 1920 by 1080 screen at the origin, the centres (959,
    // 539) and (203, 134) put the corner at (756, 405). Without a screen the window is left where
    // it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}
