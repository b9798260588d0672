#pragma once

#include <QDialog>
#include <QList>

class QLineEdit;

// "User defined Letter Titles": the titles of the sixteen letter types the
// main window offers. An empty box leaves its title as it was.
class TEditlettertitles : public QDialog {
    Q_OBJECT

public:
    explicit TEditlettertitles(QWidget* parent = nullptr);

    // In the order of the side bar's items 1 to 16.
    QList<QLineEdit*> Titles;

    void SaveClick();
};
