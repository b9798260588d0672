#pragma once

// A rich-text edit whose paste and drop take what another program puts on
// the clipboard as safely as it can: RTF through platform/rtf (formats,
// fonts and pictures kept), else HTML, else plain text. Anything else (a
// spreadsheet's cells, a file manager's files, a format nobody knows) is
// not pasted.

#include <QTextEdit>

class QMimeData;

namespace wordproc {

class RichTextEdit : public QTextEdit {
    Q_OBJECT

public:
    explicit RichTextEdit(QWidget* parent = nullptr);

    // The clipboard format RTF comes in from another program, if any.
    static QString rtfFormat(const QMimeData* source);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace wordproc
