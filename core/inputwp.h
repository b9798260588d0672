#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// A one-line text prompt (used for filter names and the like).
class TfrmWPInputQuery : public QDialog {
    Q_OBJECT

public:
    explicit TfrmWPInputQuery(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;  // the prompt
    QLabel* Label2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    void setupUi();
};
