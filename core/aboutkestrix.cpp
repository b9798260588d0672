/*
 * Builds the about box in one pass from the constructor: picture, version, build and a "Close"
 * button, then starts a sound if its file is among the program's files. Nothing is kept or
 * returned.
 */
#include "core/aboutkestrix.h"

#include "core/splash.h"
#include "platform/settings/paths.h"

#include <QLabel>
#include <QFileInfo>
#include <QPushButton>
#include <QSoundEffect>
#include <QUrl>
#include <QVBoxLayout>

Tfrmabout::Tfrmabout(QWidget* parent) : QDialog(parent) { setupUi(); }

void Tfrmabout::setupUi()
{
    setObjectName(QStringLiteral("frmabout"));
    setWindowTitle(QStringLiteral("About Kestrix"));
    Image1 = new QLabel(this);
    Image1->setPixmap(KestrixPicture());
    Label1 = new QLabel(ProgramVersionText, this);
    Label2 = new QLabel(BuildText, this);
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    Button1 = new QPushButton(QStringLiteral("Close"), this);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Image1);
    layout->addWidget(Label1, 0, Qt::AlignHCenter);
    layout->addWidget(Label2, 0, Qt::AlignHCenter);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    // Taken after every widget is in the layout, so the hint covers them all; a widget added later
    // would not enlarge the box.
    setFixedSize(sizeHint());

    // The thank-you sound plays while the box is shown, when the file is there.
    const QString sound = settings::programFile(QStringLiteral("Thankyou.wav"));
    if (QFileInfo::exists(sound)) {
        // play() returns at once, so the effect must outlive this method. As a child of the box it
        // does, and it is freed with the box.
        auto* effect = new QSoundEffect(this);
        effect->setSource(QUrl::fromLocalFile(sound));
        effect->play();
    }
}
