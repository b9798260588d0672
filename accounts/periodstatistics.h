#pragma once

#include "accounts/statsform.h"

class QDateEdit;

// "Period Statistics": the figures of the days from one date to another.
class Tperiodstatisticsform : public accounts::StatisticsWindow {
    Q_OBJECT

public:
    explicit Tperiodstatisticsform(QWidget* parent = nullptr);

    QDateEdit* StartDate = nullptr;
    QDateEdit* EndDate = nullptr;
    QPushButton* FetchButton = nullptr;

    // "Fetch data": the figures of the period chosen.
    void FetchClick();

protected:
    void showEvent(QShowEvent* event) override;
};
