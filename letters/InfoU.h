#pragma once

#include <QDialog>

class QLineEdit;

// "Document Information": the title, comment and subject a letter is saved with.
class TInfoForm : public QDialog {
    Q_OBJECT

public:
    explicit TInfoForm(QWidget* parent = nullptr);

    QLineEdit* TitleEdit = nullptr;  // at most 40 characters
    QLineEdit* CommentEdit = nullptr;
    QLineEdit* SubjectEdit = nullptr;
};
