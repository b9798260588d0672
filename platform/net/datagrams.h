#pragma once

// The two datagrams of the diary's network, as fixed byte layouts: the
// change record a diary broadcasts after every committed appointment change,
// and the text message of the messaging window. Texts travel as 8-bit text
// (the Windows code page 1252), fields NUL-terminated and zero-padded.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace net {

// 8-bit text as the datagrams carry it; a character the code page has not
// becomes "?".
QByteArray toEightBit(const QString& text);
QString fromEightBit(const QByteArray& bytes);

// The 280-byte change record, no header and no checksum:
//   0  16  sender's computer name, NUL-terminated, rest zero
//  16 256  file name of the practice database, NUL-terminated, rest zero
// 272   1  change kind: 0 updated, 1 deleted, 2 added, 3 nothing sent yet
// 273   3  zero
// 276   4  the appointment's ACTIVITYID, signed 32-bit little-endian
struct DiaryChangeRecord {
    static constexpr int Size = 280;
    static constexpr int ComputerWidth = 16;
    static constexpr int FileWidth = 256;

    QString SenderComputer;  // at most 15 characters are sent
    QString DatabaseFile;    // at most 255 characters are sent
    std::uint8_t ChangeKind = 3;
    std::int32_t AppointmentId = 0;
};

QByteArray encodeDiaryChange(const DiaryChangeRecord& record);
// The record in a datagram; nothing unless it is exactly 280 bytes long.
// Each text is read up to its first NUL and never beyond its own field.
std::optional<DiaryChangeRecord> decodeDiaryChange(const QByteArray& datagram);

// The 1025-byte text message: the text from offset 0, NUL-terminated, at most
// 1024 characters, and zeros after it.
constexpr int MessengerDatagramSize = 1025;
constexpr int MessengerTextLength = 1024;

// The whole datagram: a text longer than 1024 characters is cut.
QByteArray encodeMessengerText(const QString& text);
// The text of a datagram of any length, up to its first NUL.
QString decodeMessengerText(const QByteArray& datagram);

// The request for another station to open a document this one cannot
// reach, broadcast on UDP port 5544: "ccFILE^" + the document's path + "*" +
// the asking computer's name, at most 15 characters as stations compare
// names; UTF-8 text, no terminator.
inline constexpr int ComputerNameLength = 15;
QByteArray encodeDocumentRequest(const QString& path, const QString& computer);

}  // namespace net
