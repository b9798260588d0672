#pragma once

#include <QString>
#include <QWizard>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;

// "Kestrix Letters wizard": chooses the central folder letters are saved
// in, on this computer or on a network share the system has mounted, and
// stores it for the user.
class TLetter_Wizard : public QWizard {
    Q_OBJECT

public:
    enum PageId { OptionsPage = 1, ThisComputerPage, NetworkPage, MappedDrivePage };

    explicit TLetter_Wizard(QWidget* parent = nullptr);

    int nextId() const override;
    void accept() override;

    // Page 1.
    QRadioButton* ThisComputer = nullptr;
    QRadioButton* AnotherComputer = nullptr;
    // Pages 2 and 4: the drive, the folder tree and the folder chosen.
    struct FolderChoice {
        QComboBox* Drives = nullptr;
        QTreeView* Folders = nullptr;
        QLabel* Chosen = nullptr;
        QFileSystemModel* model = nullptr;
    };
    FolderChoice Local;
    FolderChoice Network;
    QLineEdit* NewFolderEdit = nullptr;
    QPushButton* NewFolderButton = nullptr;
    QPushButton* MapDriveButton = nullptr;

    // The folder chosen on the page showing (empty: none).
    QString chosenFolder() const;
    // Chooses `folder` on the folder page showing, as a click in the tree does.
    void chooseFolder(const QString& folder);
    // "New Folder:": a folder of that name inside the folder chosen in the
    // tree (at the top of the drive when none is).
    void NewFolderClick();

private:
    QWizardPage* makeOptionsPage();
    QWizardPage* makeFolderPage(FolderChoice& choice, const QStringList& texts, bool withNewFolder);
    QWizardPage* makeNetworkPage();
    void driveChosen(FolderChoice& choice);
    const FolderChoice& shownChoice() const;
    QString folderOf(const FolderChoice& choice) const;
};

// The wizard, modal; answers whether a folder was stored.
bool RunLettersWizard();
