#include "platform/wordproc/richtextedit.h"

#include "platform/rtf/document.h"
#include "platform/rtf/rtf.h"

#include <QImage>
#include <QMimeData>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextImageFormat>

namespace wordproc {

namespace {

// The pictures a pasted document shows are resources of that document; the
// edit's own document needs them too. A picture that cannot be had (one on
// the web, a file gone) is left out rather than shown as an empty frame.
void takePictures(QTextDocument& from, QTextDocument& to)
{
    QList<QTextFragment> missing;
    for (QTextBlock block = from.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl name(format.toImageFormat().name());
            const QVariant image = from.resource(QTextDocument::ImageResource, name);
            if (image.isValid() && !image.value<QImage>().isNull())
                to.addResource(QTextDocument::ImageResource, name, image);
            else
                missing << it.fragment();
        }
    }
    // From the end, so that the positions still to come stay where they were.
    for (auto it = missing.crbegin(); it != missing.crend(); ++it) {
        QTextCursor cursor(&from);
        cursor.setPosition(it->position());
        cursor.setPosition(it->position() + it->length(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

void insertDocument(QTextEdit& edit, QTextDocument& pasted)
{
    takePictures(pasted, *edit.document());
    edit.textCursor().insertFragment(QTextDocumentFragment(&pasted));
    edit.ensureCursorVisible();
}

}  // namespace

RichTextEdit::RichTextEdit(QWidget* parent) : QTextEdit(parent) {}

QString RichTextEdit::rtfFormat(const QMimeData* source)
{
    for (const char* format : {"text/rtf", "application/rtf", "text/richtext"}) {
        if (source->hasFormat(QLatin1String(format)))
            return QLatin1String(format);
    }
    return {};
}

bool RichTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return !rtfFormat(source).isEmpty() || source->hasHtml() || source->hasText();
}

void RichTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly())
        return;
    const QString rtf = rtfFormat(source);
    if (!rtf.isEmpty() && acceptRichText()) {
        rtf::Document pasted;
        rtf::readRtf(source->data(rtf), pasted);
        insertDocument(*this, *pasted.body());
        return;
    }
    if (source->hasHtml() && acceptRichText()) {
        QTextDocument pasted;
        pasted.setHtml(source->html());
        insertDocument(*this, pasted);
        return;
    }
    if (source->hasText()) {
        textCursor().insertText(source->text());
        ensureCursorVisible();
    }
}

}  // namespace wordproc
