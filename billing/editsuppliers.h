#pragma once

#include <QDialog>

class QLineEdit;
namespace db {
class Navigator;
}

namespace billing {

// "Suppliers": the suppliers' names and addresses, on the second data
// module's list and the shared transaction. Each post and delete is
// committed at once and the shared lists read again; a supplier with
// expenditure lines is not deleted.
class TAdd_Suppliers : public QDialog {
    Q_OBJECT

public:
    explicit TAdd_Suppliers(QWidget* parent = nullptr);
    ~TAdd_Suppliers() override;

    db::Navigator* Navigator = nullptr;
    QLineEdit* NameEdit = nullptr;

private:
    void setupUi();
    void save();
    int deleteHook_ = 0;
};

}  // namespace billing
