#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;

namespace spelling {

// A word of a text: where it starts and how long it is.
struct WordSpan {
    int start = 0;
    int length = 0;
};

// The words of a text: runs of letters, digits, apostrophes and square
// brackets (so that "[PatFirst]" is one word), without apostrophes at
// either end.
QList<WordSpan> wordsOf(const QString& text);

// The spell checker: a hunspell dictionary and the user's own word list, a
// text file of one word a line.
class Speller {
public:
    // `dictionary` is the path of the dictionary without its ".aff" and
    // ".dic"; `userList` the path of the user's word list.
    Speller(const QString& dictionary, const QString& userList);
    ~Speller();
    Speller(const Speller&) = delete;
    Speller& operator=(const Speller&) = delete;

    // Whether the dictionary could be read; when not, every word passes and
    // error() says why.
    bool isValid() const { return bool(hunspell_); }
    const QString& error() const { return error_; }

    // The rule for words as they are typed: a word of one character is
    // correct, so is a word holding "[" (a template's placeholder), and a
    // word in the dictionary, the user's list or the words ignored.
    bool isCorrect(const QString& word);
    // Up to `most` suggestions for a misspelt word.
    QStringList suggestions(const QString& word, int most = 10);

    enum class AddResult { Added, AlreadyAdded, Failed };
    // Adds a word to the user's list, on disk at once; `error` says why it failed.
    AddResult addToUserList(const QString& word, QString* error = nullptr);
    bool inUserList(const QString& word) const { return userWords_.contains(word); }
    // Passes a word for the rest of the session.
    void ignore(const QString& word);

    const QString& userListPath() const { return userListPath_; }

    // The program's speller: the dictionary "ENGLISH" beside the program when
    // there is one, otherwise the system's British English one; the user
    // list "USERDCT.TXT" beside the program.
    static Speller& program();
    // Replaces the program's speller (tests); nullptr goes back to the default.
    static void setProgram(std::unique_ptr<Speller> speller);

private:
    bool dictionaryKnows(const QString& word);
    std::string encode(const QString& word) const;
    QString decode(const std::string& word) const;

    std::unique_ptr<Hunspell> hunspell_;
    bool utf8_ = true;
    QString error_;
    QString userListPath_;
    QSet<QString> userWords_;
    QSet<QString> ignored_;
    QHash<QString, bool> known_;  // the dictionary's answers so far
};

// Asks "Add "word" to dictionary?" and adds it on Yes; a word added before
// is reported instead. Answers whether the word is in the list afterwards.
bool confirmAddToUserList(Speller& speller, const QString& word);

}  // namespace spelling
