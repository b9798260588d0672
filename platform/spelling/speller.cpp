/*
 * Splits text into words and decides whether each is spelt correctly. isCorrect() asks the user's
 * list and the ignored words before the Hunspell dictionary, whose answers are cached. The user's
 * list is read once on construction and written out whole on each addition. One shared Speller is
 * created on first use by program() and can be replaced through setProgram().
 */
#include "platform/spelling/speller.h"

#include "platform/settings/paths.h"
#include "platform/ui/dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <hunspell/hunspell.hxx>

namespace spelling {

namespace {

bool isWordChar(QChar c)
{
    // Marks are included so that a letter followed by a combining accent does not break the word
    // in two.
    return c.isLetterOrNumber() || c == u'\'' || c == QChar(0x2019) || c == u'[' || c == u']' || c.isMark();
}

bool isApostrophe(QChar c)
{
    return c == u'\'' || c == QChar(0x2019);
}

std::unique_ptr<Speller>& programSpeller()
{
    static std::unique_ptr<Speller> speller;
    return speller;
}

QString defaultDictionary()
{
    const QString own = settings::programFile(QStringLiteral("ENGLISH"));
    // Both files must be there, as the constructor needs the pair.
    if (QFileInfo::exists(own + QStringLiteral(".aff")) && QFileInfo::exists(own + QStringLiteral(".dic")))
        return own;
    return QStringLiteral("/usr/share/hunspell/en_GB");
}

}  // namespace

// Takes the longest run of word characters, then trims apostrophes from both ends. For "'don't'"
// the run is 0 to 7 and the result starts at 1 with length 5. A run of apostrophes alone trims to
// nothing and is dropped.
QList<WordSpan> wordsOf(const QString& text)
{
    QList<WordSpan> words;
    int i = 0;
    const int size = int(text.size());
    while (i < size) {
        while (i < size && !isWordChar(text[i]))
            ++i;
        int start = i;
        while (i < size && isWordChar(text[i]))
            ++i;
        int end = i;
        while (start < end && isApostrophe(text[start]))
            ++start;
        while (end > start && isApostrophe(text[end - 1]))
            --end;
        if (end > start)
            words.append({start, end - start});
    }
    return words;
}

Speller::Speller(const QString& dictionary, const QString& userList) : userListPath_(userList)
{
    const QString aff = dictionary + QStringLiteral(".aff");
    const QString dic = dictionary + QStringLiteral(".dic");
    if (QFileInfo::exists(aff) && QFileInfo::exists(dic)) {
        hunspell_ = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
        // Decides how encode() and decode() talk to Hunspell: UTF-8 if the dictionary declares it,
        // otherwise Latin-1.
        utf8_ = QString::fromStdString(hunspell_->get_dict_encoding()).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    } else {
        error_ = QStringLiteral("The dictionary %1 was not found").arg(dic);
    }

    QFile file(userList);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray data = file.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8.decode(data);
        // A list that is not valid UTF-8 is read again as a whole as Latin-1. A list that cannot
        // be opened just leaves userWords_ empty.
        if (utf8.hasError())
            text = QString::fromLatin1(data);
        for (const QString& line : text.split(u'\n')) {
            // Trimming also removes the "\r" left by the "\r\n" line ends that addToUserList()
            // writes.
            const QString word = line.trimmed();
            if (!word.isEmpty())
                userWords_.insert(word);
        }
    }
}

// Defined here because the header only declares Hunspell, and destroying the unique_ptr needs the
// complete type.
Speller::~Speller() = default;

std::string Speller::encode(const QString& word) const
{
    return utf8_ ? word.toStdString() : word.toLatin1().toStdString();
}

QString Speller::decode(const std::string& word) const
{
    return utf8_ ? QString::fromStdString(word) : QString::fromLatin1(word.c_str());
}

// Caches only what the dictionary says, under the spelling as typed. Adding or ignoring a word
// therefore needs no change to known_, because isCorrect() looks in those sets first.
bool Speller::dictionaryKnows(const QString& word)
{
    if (!hunspell_)
        return true;
    const auto known = known_.constFind(word);
    if (known != known_.constEnd())
        return *known;
    QString asTyped = word;
    // A typographic apostrophe is looked up as the plain one, so both forms of "don't" get the
    // same answer.
    asTyped.replace(QChar(0x2019), u'\'');
    const bool answer = hunspell_->spell(encode(asTyped));
    known_.insert(word, answer);
    return answer;
}

bool Speller::isCorrect(const QString& word)
{
    if (word.size() <= 1 || word.contains(u'['))
        return true;
    return userWords_.contains(word) || ignored_.contains(word) || dictionaryKnows(word);
}

QStringList Speller::suggestions(const QString& word, int most)
{
    QStringList found;
    if (!hunspell_)
        return found;
    QString asTyped = word;
    asTyped.replace(QChar(0x2019), u'\'');
    for (const std::string& suggestion : hunspell_->suggest(encode(asTyped))) {
        if (found.size() >= most)
            break;
        found.append(decode(suggestion));
    }
    return found;
}

Speller::AddResult Speller::addToUserList(const QString& word, QString* error)
{
    if (userWords_.contains(word))
        return AddResult::AlreadyAdded;
    QStringList words(userWords_.begin(), userWords_.end());
    words.append(word);
    words.sort(Qt::CaseInsensitive);
    // The whole list is written anew under a temporary name, so a failed
    // write leaves the old list as it was.
    QSaveFile file(userListPath_);
    const QByteArray data = (words.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("The word could not be added to %1: %2").arg(userListPath_, file.errorString());
        return AddResult::Failed;
    }
    // Only after the commit, so that a failed write leaves the word out of memory as well as out
    // of the file.
    userWords_.insert(word);
    return AddResult::Added;
}

void Speller::ignore(const QString& word)
{
    ignored_.insert(word);
}

Speller& Speller::program()
{
    std::unique_ptr<Speller>& speller = programSpeller();
    if (!speller)
        speller = std::make_unique<Speller>(defaultDictionary(), settings::programFile(QStringLiteral("USERDCT.TXT")));
    return *speller;
}

// Destroys the Speller held so far, so references obtained from program() must not be used after
// this call. Its ignored words go with it.
void Speller::setProgram(std::unique_ptr<Speller> speller)
{
    programSpeller() = std::move(speller);
}

bool confirmAddToUserList(Speller& speller, const QString& word)
{
    // Asked first, so the user is not questioned about a word already listed. The result is still
    // true, which lets the dialog move on.
    if (speller.inUserList(word)) {
        ui::dialogs().info(QStringLiteral("The word \"%1\" has already been added").arg(word));
        return true;
    }
    if (ui::dialogs().question(QStringLiteral("Add \"%1\" to dictionary?").arg(word)) != ui::Answer::Yes)
        return false;
    QString error;
    if (speller.addToUserList(word, &error) == Speller::AddResult::Failed) {
        ui::dialogs().warning(error);
        return false;
    }
    return true;
}

}  // namespace spelling
