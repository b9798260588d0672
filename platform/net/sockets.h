#pragma once

// Datagram sockets as the program uses them: bound with address sharing, so
// that several programs on one computer (two stations in tests) can listen on
// one port and all hear what is broadcast to it; the error numbers and texts
// users and logs see, in the numbering of Windows sockets.

#include <QAbstractSocket>
#include <QHostAddress>
#include <QString>

#include <vector>

class QUdpSocket;

namespace net {

// Binds `socket` to `address` and `port`, sharing the port with other
// sockets that share it. False when it cannot (the port held by a program
// that does not share it, no right to the port).
bool bindShared(QUdpSocket& socket, const QHostAddress& address, quint16 port);

// Whether this computer has a network interface that is up (the loopback
// interface counts: stations on one computer reach each other through it).
bool networkPresent();

// `count` UDP ports free on 127.0.0.1 just now, all different, chosen at
// random below the system's own range of passing ports (none when none are
// found). For tests and benchmarks, whose stations must not hear
// another test's.
std::vector<quint16> freeLoopbackPorts(int count);

// The Windows sockets number of a socket error (10048 for an address in use);
// 0 when there is none to give.
int socketErrorNumber(QAbstractSocket::SocketError error);

// The words for a Windows sockets error number; a number without words is
// shown as the number itself.
QString socketErrorText(int number);

}  // namespace net
