#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The progress banner of long imports: a borderless window in the middle of
// the screen with one line of text and a gauge, hidden until a step shows it.
class TfrmBanner : public QWidget {
    Q_OBJECT

public:
    explicit TfrmBanner(QWidget* parent = nullptr);
    ~TfrmBanner() override;

    QLabel* Panel1 = nullptr;
    QProgressBar* Gauge1 = nullptr;

    // Sets the text, repaints and lets the windows repaint.
    void ShowBannerText(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupUi();
    QString text_;
};

extern TfrmBanner* frmBanner;
