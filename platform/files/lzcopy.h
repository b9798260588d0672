#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace files {

class CopyError : public std::runtime_error {
public:
    explicit CopyError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Expands data packed by the classic LZ file compressor ("SZDD" files);
// throws CopyError on damaged data.
QByteArray lzExpand(const QByteArray& packed);
bool isLzPacked(const QByteArray& data);

// Copies `source` to `target`, expanding it when it is LZ-packed, creating or
// replacing the target only with a complete copy. Throws CopyError
// ("Error using LZCopy: ...") when it cannot.
void lzCopyFile(const QString& source, const QString& target);

}  // namespace files
