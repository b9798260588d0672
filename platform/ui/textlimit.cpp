#include "platform/ui/textlimit.h"

#include <QLineEdit>
#include <QValidator>

namespace ui {

namespace {

// The end of the first `count` characters, in UTF-16 units.
qsizetype endOfCharacters(const QString& text, qsizetype count)
{
    qsizetype i = 0;
    for (qsizetype seen = 0; i < text.size() && seen < count; ++seen)
        i += text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    return i;
}

// Cuts what goes beyond the limit rather than refusing the whole edit, so
// a long paste keeps its beginning, as a length limit does.
class CharacterLimit : public QValidator {
public:
    CharacterLimit(int characters, QObject* parent) : QValidator(parent), characters_(characters) {}
    int characters() const { return characters_; }

    State validate(QString& input, int& position) const override
    {
        if (characters_ > 0 && characterCount(input) > characters_) {
            input = leftCharacters(input, characters_);
            position = qMin(position, int(input.size()));
        }
        return Acceptable;
    }

private:
    int characters_;
};

}  // namespace

int characterCount(const QString& text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++count)
        i += text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    return count;
}

QString leftCharacters(const QString& text, int count)
{
    return text.left(endOfCharacters(text, qMax(count, 0)));
}

void limitCharacters(QLineEdit& edit, int characters)
{
    // The editor's own limit counts UTF-16 units: room for every character
    // to take two, so that a stored text is never cut where it shows.
    const int units = characters > 0 ? 2 * characters : 32767;
    if (edit.maxLength() != units)  // setting it lays the text out again, even unchanged
        edit.setMaxLength(units);
    const auto* current = dynamic_cast<const CharacterLimit*>(edit.validator());
    if (current && current->characters() == characters)
        return;
    if (current || (!edit.validator() && characters > 0)) {
        edit.setValidator(new CharacterLimit(characters, &edit));
        delete current;
    }
}

}  // namespace ui
