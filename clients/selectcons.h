#pragma once

#include <QDialog>

class QPushButton;
namespace grid {
class DataGrid;
}

// "Consultants": picks the consultant of the next consultant letter from
// the shared consultant list. "Close" takes the consultant of the current
// row; Esc leaves SelectedConsultant at 0.
class TSelect_Cons : public QDialog {
    Q_OBJECT

public:
    explicit TSelect_Cons(QWidget* parent = nullptr);

    int SelectedConsultant = 0;

    grid::DataGrid* Grid = nullptr;
    QPushButton* CloseButton = nullptr;

    void CloseClick();
};

// Shows the picker and answers the consultant chosen (0 for none).
int PickConsultant();
