#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "About Kestrix": the picture, the version and build, and "Close".
class Tfrmabout : public QDialog {
    Q_OBJECT

public:
    explicit Tfrmabout(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Button1 = nullptr;

private:
    void setupUi();
};
