/*
 * Holds three separate texts with their page data, and treats them as one for clearing, swapping,
 * the modified flag and the tab stop. The texts exist from construction to destruction, so body(),
 * header() and footer() are not null.
 */
#include "platform/rtf/document.h"

#include <QTextDocument>
#include <QTextOption>

namespace rtf {

Document::Document()
    : body_(std::make_unique<QTextDocument>()),
      header_(std::make_unique<QTextDocument>()),
      footer_(std::make_unique<QTextDocument>())
{
    applyDefaultTab();
}

Document::~Document() = default;

void Document::clearText()
{
    for (QTextDocument* text : {body(), header(), footer()}) {
        text->clear();
        text->setModified(true);
    }
    info = {};
}

bool Document::isModified() const
{
    return body_->isModified() || header_->isModified() || footer_->isModified();
}

void Document::setModified(bool modified)
{
    for (QTextDocument* text : {body(), header(), footer()})
        text->setModified(modified);
}

void Document::swap(Document& other)
{
    // Only the owning pointers change hands: a pointer taken from body() earlier now belongs to
    // the other Document.
    std::swap(body_, other.body_);
    std::swap(header_, other.header_);
    std::swap(footer_, other.footer_);
    std::swap(page, other.page);
    std::swap(info, other.info);
    std::swap(defaultTab, other.defaultTab);
    std::swap(headerFooterPages, other.headerFooterPages);
}

void Document::applyDefaultTab()
{
    for (QTextDocument* text : {body(), header(), footer()}) {
        QTextOption option = text->defaultTextOption();
        // A tab stop of zero or less counts as 720 twips, 48 pixels.
        option.setTabStopDistance(twipsToPixels(defaultTab > 0 ? defaultTab : 720));
        text->setDefaultTextOption(option);
    }
}

double Document::textWidth() const
{
    // Margins wider than the paper still leave 72 pixels.
    return std::max(twipsToPixels(page.paperWidth - page.marginLeft - page.marginRight), 72.0);
}

}  // namespace rtf
