#pragma once

// Text limits counted in characters, as the database counts the length of a
// text column: a character outside the basic plane (an emoji, a rare CJK
// ideograph) is one character, though Qt stores it in two UTF-16 units.

#include <QString>

class QLineEdit;

namespace ui {

int characterCount(const QString& text);

// The first `count` characters of `text`, never half of one.
QString leftCharacters(const QString& text, int count);

// Keeps what is typed or pasted into the editor within `characters`
// characters (0: no limit), cutting only between characters.
void limitCharacters(QLineEdit& edit, int characters);

}  // namespace ui
