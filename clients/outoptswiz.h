#pragma once

#include "clients/episodeend.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace grid {
class DataGrid;
}

// "Episode Wizard": ends the client's current episode with an outcome and a
// discharge status, in four pages, and moves the client on to the next
// episode. The opener sets the three inputs and shows it modally.
class TOutcomeForm : public QDialog {
    Q_OBJECT

public:
    explicit TOutcomeForm(QWidget* parent = nullptr);
    ~TOutcomeForm() override;

    int WizardAccount = 0;
    int WizardEpisode = 0;
    QString WizardClientName;

    EpisodeEnd data;

    QStackedWidget* Pages = nullptr;
    QRadioButton* OcpppCodes = nullptr;
    QRadioButton* UserDefinedCodes = nullptr;
    grid::DataGrid* OutcomeGrid = nullptr;
    grid::DataGrid* DischargeGrid = nullptr;
    QPushButton* SaveButton = nullptr;

    // Page 2's "Next >": the outcomes of the chosen code type.
    void CodeTypeNextClick();
    // Page 4's "Save"; closes the wizard once the episode is ended.
    void SaveClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupUi();
    QWidget* page(const QString& text, QWidget* body, const QString& backCaption, const QString& nextCaption,
                  const std::function<void()>& next);
    // Asks whether an active client becomes dormant; a failure to mark the
    // client is shown and passed over.
    void offerDormant();
    void reopenLists();
};
