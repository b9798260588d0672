#pragma once

// "Kestrix Options": which of the seven practice-wide listing and
// statistics pages the main window shows, for this user.

#include <QDialog>

#include <vector>

class QCheckBox;
class QPushButton;
class Tmainform;

class TKestrixOptions : public QDialog {
    Q_OBJECT

public:
    explicit TKestrixOptions(Tmainform& main, QWidget* parent = nullptr);

    // One per page, in the order of the pages' settings.
    std::vector<QCheckBox*> PageBoxes;
    QPushButton* SaveButton = nullptr;
    QPushButton* CloseButton = nullptr;

    // Writes all seven choices and shows or hides five of the pages at once;
    // the main window follows all seven when it is next activated.
    void SaveButtonClick();

private:
    void setupUi();
    void FormCreate();

    Tmainform& main_;
};
