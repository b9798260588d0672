#pragma once

// Routines and program-wide flags that every window uses.

#include <QString>

#include <cstdint>
#include <exception>
#include <stdexcept>

// Program-wide flags: what the current client's pages have open, and what
// the billing windows have just done (the diary reads the last three).
extern bool PatientSelected;
extern bool TreatmentsOpen;
extern bool InvoicesOpen;
extern bool PaymentsOpen;
extern bool GroupInvoicesOpen;
extern bool InvoiceCreated;
extern bool PaymentMade;
extern bool TreatmentGiven;

// File errors raised by CopyFileTo, each naming the file concerned.
class EFileError : public std::runtime_error {
public:
    explicit EFileError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};
class EFOpenError : public EFileError {
    using EFileError::EFileError;
};
class EFCreateError : public EFileError {
    using EFileError::EFileError;
};
class EWriteError : public EFileError {
    using EFileError::EFileError;
};

// The message text of any exception the program raises or passes on.
QString ExceptionMessage(const std::exception& e);

// Shows an exception's message in an information box (before a rollback).
void ShowErrorMessage(const std::exception& e);
void ShowErrorMessage(const QString& message);

// Asks for one line of text. True only after OK; `text` always receives what
// was typed, also after Cancel.
bool InputTextQuery(const QString& caption, const QString& prompt, QString& text);

// File attribute bits as the program tests them.
enum FileAttribute : std::uint16_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faDirectory = 0x10,
    faArchive = 0x20,
};
// True when every bit of `mask` is set for the file (a missing file has
// none); a mask of 0 is always true.
bool HasFileAttributes(const QString& fileName, std::uint16_t mask);

// Deletes a file or a whole folder tree without asking. A failure (and an
// empty path or a filesystem root, which are refused) shows
// "Error: Code = " and the code; nothing is raised. Returns success.
bool DeleteFolderTree(const QString& path);

// Copies a file to a file, or into a folder under its own name. Raises
// EFOpenError naming the source, EFCreateError naming the destination, and
// EWriteError when the copy cannot be written in full; the destination is
// replaced only by a complete copy.
void CopyFileTo(const QString& source, const QString& destination);

// The reversible scrambling of the stored e-mail password.
QString ScrambleText(const QString& text);
QString UnscrambleText(const QString& text);
