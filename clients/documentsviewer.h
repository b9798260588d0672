#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>
#include <QHostAddress>

class QPushButton;
class QUdpSocket;

namespace db {
class Navigator;
}
namespace grid {
class DataGrid;
}

// "Attached documents": the current client's documents, edited and deleted
// in the list (never the files themselves) and opened from it. A document
// this computer cannot reach is asked for from the other stations by a
// broadcast on UDP port 5544.
class Tfrmdocmentsviewer : public QDialog {
    Q_OBJECT

public:
    explicit Tfrmdocmentsviewer(QWidget* parent = nullptr);
    Tfrmdocmentsviewer(db::Connection& connection, QWidget* parent = nullptr);
    ~Tfrmdocmentsviewer() override;

    db::Transaction IBTransaction1;
    db::Query IBQuery1;

    grid::DataGrid* cxGrid1 = nullptr;
    db::Navigator* DBNavigator1 = nullptr;
    QPushButton* OpenButton = nullptr;
    // The request's socket; only when the computer has a network.
    QUdpSocket* IdUDPClient1 = nullptr;

    // Where the request goes: settings "DocumentRequestAddress" (the
    // network's broadcast address by default) and "DocumentRequestPort".
    QHostAddress RequestAddress{QHostAddress::Broadcast};
    quint16 RequestPort = 5544;

    void OpenList();
    void OpenClick();

private:
    void setupUi();
    void readRequestTarget();
};
