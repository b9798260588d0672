#pragma once

#include <QDialog>

class QButtonGroup;

// "Kestrix backup scheduler": when the main window offers a backup by
// itself. OK stores the choice in the user's settings ("Backup Option") and
// in the main window; Cancel stores nothing.
class TBackup_Scheduler : public QDialog {
    Q_OBJECT

public:
    explicit TBackup_Scheduler(QWidget* parent = nullptr);

    // The items of "Backup Schedule Options", in the order of their values.
    static const QStringList Options;
    QButtonGroup* RadioGroup1 = nullptr;
    int itemIndex() const;
    void setItemIndex(int index);

    void FormCreate();
    void OKClick();

private:
    void setupUi();
};

// The main window's "Backup Scheduler...": the window, shown modally.
void RunBackupScheduler();
