#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

// The program's picture, shown by the splash window and the about box.
QPixmap KestrixPicture();

extern const QString ProgramVersionText;  // "2.4.0.4"
extern const QString BuildText;           // "BUILD 22/05/2005"

// The splash window shown while the program starts.
class TSplashScreen : public QWidget {
    Q_OBJECT

public:
    explicit TSplashScreen(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;  // version
    QLabel* Label2 = nullptr;  // build

private:
    void setupUi();
};

// The global splash window; nil once the main window has freed it.
extern TSplashScreen* SplashScreen;
