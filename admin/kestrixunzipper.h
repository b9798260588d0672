#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "Kestrix 3.6 Backup Restorer": step one makes a folder for the previous
// version's tables from a name the user types; step two unpacks the
// previous version's backup "kestrix.kxb" into it, ready for the data pump.
class TKestrixUnzipper : public QDialog {
    Q_OBJECT

public:
    explicit TKestrixUnzipper(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;  // the folder's name
    QPushButton* ClickMe = nullptr;
    QPushButton* Finished = nullptr;
    // Where the named folders are made (the previous version used the root
    // of drive C:): the user's home folder.
    QString FolderRoot;
    // The tables folder step one made.
    QString TablesFolder;

    // Step one: Enter in the name box.
    void Edit1Enter();
    // Step two.
    void ClickMeClick();

private:
    void setupUi();
};

// The main window's "Unzip Kestrix 3.6 Backup...".
void RunKestrixUnzipper();
