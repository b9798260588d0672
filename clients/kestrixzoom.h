#pragma once

#include <QDialog>
#include <QPointer>

class QTabWidget;

// "Kestrix Zoom": the main window's events and account pages full screen.
// Creating it moves the two pages into it and reopens the client's
// treatment lines, invoices and payments; closing it moves the pages back
// to their places in the main window, the account page shown when it was
// the account that was zoomed, else the events page.
class TfrmKestrixZoom : public QDialog {
    Q_OBJECT

public:
    explicit TfrmKestrixZoom(bool showAccountPage, QWidget* parent = nullptr);
    // The pages go back even when the window was never closed.
    ~TfrmKestrixZoom() override;

    const bool ShowAccountPage;
    QTabWidget* PageControl1 = nullptr;

    void done(int result) override;

private:
    void borrowPages();
    void reopenClientLists();
    void returnPages();

    struct Borrowed {
        QPointer<QWidget> page;
        QString title;
    };
    Borrowed events_, account_;
};
