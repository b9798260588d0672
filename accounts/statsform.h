#pragma once

#include "accounts/statisticsfigures.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QGridLayout;
class QLabel;
class QPushButton;

namespace accounts {

// What the two statistics windows share: the figures in rows of a text and
// its value, a print button enabled once figures were read, and "Close". The
// figures are read on a read-only transaction of the window's own, so that
// reading them never ends the main window's work.
class StatisticsWindow : public QDialog {
    Q_OBJECT

public:
    StatisticsWindow(StatisticsKind kind, QWidget* parent);
    ~StatisticsWindow() override;

    db::Transaction IBTransaction1;
    QPushButton* PrintButton = nullptr;
    QPushButton* CloseButton = nullptr;

    // The values shown, by the window's text ("Number of treatments:").
    QString shownValue(const QString& label) const;
    const StatisticsFigures& figures() const { return figures_; }

    // Previews the printout of the figures shown.
    void PrintClick();

protected:
    // Reads the figures and shows them; an error is shown and leaves the
    // print button off.
    void compute(const std::function<StatisticsFigures()>& read);
    QGridLayout* figureLayout() const { return figureLayout_; }
    QDate printFrom_, printTo_;

private:
    void showFigures();

    StatisticsKind kind_;
    StatisticsFigures figures_;
    QGridLayout* figureLayout_ = nullptr;
    std::vector<std::pair<QString, QLabel*>> values_;
};

}  // namespace accounts

// "Today's Statistics": today's figures, read when the window is made.
class Tstatsform : public accounts::StatisticsWindow {
    Q_OBJECT
public:
    explicit Tstatsform(QWidget* parent = nullptr);
};
