/*
 * Tests the settings store at two levels, UserSettings keys and the IniFile beneath them, and the
 * lookup of program files. Before each row init() makes a new temporary folder and points
 * KX_SETTINGS_DIR into it; cleanup() clears the environment and drops the folder, so no row sees
 * what another wrote. Most tests write through one object and read back through another, or from
 * the file itself, so that a value held only in memory cannot pass. Names are asked for in a
 * different case from the one written in many places, because keys, values and files are all
 * looked up without regard to case.
 */
#include "platform/settings/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using settings::IniFile;
using settings::kCurrentKey;
using settings::UserSettings;

using Steps = std::function<void()>;
// QTest keeps the cells of its data tables through Qt's meta-type system, so a std::function has
// to be declared to it before it can be a column.
Q_DECLARE_METATYPE(Steps)

namespace {

// Begins with a backslash, which UserSettings accepts; the section in the file has none, so a
// direct look into the file strips the first character.
const QString kGridKey = QStringLiteral("\\Software\\Kestrix\\healthcompanygrid");

// Gives an empty string when the file cannot be opened, so a missing file and an empty one compare
// equal.
QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Creates the parent folders first, since opening a file for writing does not. QVERIFY returns
// from this helper alone, not from the test that called it.
void writeFile(const QString& path, const QString& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content.toUtf8());
}

// Reads a value of the named type, with the fallback given as a variant.
QVariant readAs(const UserSettings& key, const QString& type, const QString& name, const QVariant& fallback)
{
    // The names are the ones used in the "type" columns. A name not listed here ends up as a
    // string.
    if (type == u"int")
        return key.readInt(name, fallback.toInt());
    if (type == u"bool")
        return key.readBool(name, fallback.toBool());
    if (type == u"double")
        return key.readDouble(name, fallback.toDouble());
    if (type == u"date")
        return key.readDate(name, fallback.toDate());
    if (type == u"datetime")
        return key.readDateTime(name, fallback.toDateTime());
    if (type == u"bytes")
        return key.readBytes(name, fallback.toByteArray());
    return key.readString(name, fallback.toString());
}

// Has to know the same type names as readAs(): the round trip test passes one name to both, and a
// name known to only one side would be written as one type and read as another.
void writeAs(UserSettings& key, const QString& type, const QString& name, const QVariant& value)
{
    if (type == u"int")
        key.writeInt(name, value.toInt());
    else if (type == u"bool")
        key.writeBool(name, value.toBool());
    else if (type == u"double")
        key.writeDouble(name, value.toDouble());
    else if (type == u"date")
        key.writeDate(name, value.toDate());
    else if (type == u"datetime")
        key.writeDateTime(name, value.toDateTime());
    else if (type == u"bytes")
        key.writeBytes(name, value.toByteArray());
    else
        key.writeString(name, value.toString());
}

}  // namespace

// QTest calls a slot ending in _data once to build the rows of its test, then runs init(), the
// test and cleanup() for each row.
class tst_Settings : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keyExists_data();
    void keyExists();
    void valueNamesIgnoreCase_data();
    void valueNamesIgnoreCase();
    void typedReads_data();
    void typedReads();
    void typedWritesRoundTrip_data();
    void typedWritesRoundTrip();
    void awkwardTextsRoundTrip_data();
    void awkwardTextsRoundTrip();
    void anotherCopySeesWrites();
    void subKeyNames();

    void iniFileKeepsLayout_data();
    void iniFileKeepsLayout();
    void iniFileEraseSectionLeavesNextHeading();
    void savingKeepsUntouchedBytes();

    void programDir_data();
    void programDir();
    void programFileIgnoresCase_data();
    void programFileIgnoresCase();

private:
    // Held by pointer so that init() can replace it for each row; destroying the QTemporaryDir
    // removes the folder with its contents.
    std::unique_ptr<QTemporaryDir> folder_;
};

void tst_Settings::init()
{
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    // Only the temporary folder exists at this point. The "config" folder inside it is not created
    // here, so the first write has to cope with its absence.
    qputenv("KX_SETTINGS_DIR", folder_->filePath(QStringLiteral("config")).toUtf8());
}

void tst_Settings::cleanup()
{
    // Environment variables belong to the whole process and would outlive the row. A KESTRIX_HOME
    // left behind by the first row of programDir() would spoil the second, which expects the
    // folder of the executable.
    qunsetenv("KX_SETTINGS_DIR");
    qunsetenv("KESTRIX_HOME");
    folder_.reset();
}

// Each row carries its preparation as a function, because the table is built before init() has set
// up a folder for the row. Writing here directly would miss the row's own folder.
void tst_Settings::keyExists_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("exists");

    // The lambdas below capture this by value: they run after this function has returned, when a
    // reference would dangle.
    const QString patevents = kCurrentKey + QStringLiteral("\\patevents");
    QTest::newRow("nothing written") << Steps([] {}) << kCurrentKey << false;
    QTest::newRow("created without values") << Steps([] { UserSettings().createKey(); }) << kCurrentKey << true;
    // Case, a missing leading backslash and an extra one at the end make no difference to which
    // key is meant.
    QTest::newRow("other case, stray backslashes")
        << Steps([] { UserSettings().createKey(); }) << QStringLiteral("\\software\\kestrix\\current\\") << true;
    // Nobody creates the parent here; it exists because something lies beneath it.
    QTest::newRow("parent of a written subkey")
        << Steps([=] { UserSettings(patevents).writeString(QStringLiteral("layout"), QStringLiteral("x")); })
        << QStringLiteral("software\\KESTRIX") << true;
    // The two keys share a parent only, so a write to one must not bring the other into being.
    QTest::newRow("sibling of a written key")
        << Steps([] { UserSettings(kGridKey).writeInt(QStringLiteral("width"), 80); }) << kCurrentKey << false;
    // Keys and values have separate names: a value CURRENT in the parent must not be mistaken for
    // the subkey CURRENT.
    QTest::newRow("a value, not a key, of that name")
        << Steps([] { UserSettings(QStringLiteral("SOFTWARE\\KESTRIX")).writeString(QStringLiteral("CURRENT"), {}); })
        << kCurrentKey << false;
    // An emptied key is still a key. The value is also deleted under another spelling than the one
    // it was written with.
    QTest::newRow("after its last value is deleted") << Steps([] {
        UserSettings key;
        key.writeBool(QStringLiteral("showtodo"), true);
        QVERIFY(key.deleteValue(QStringLiteral("SHOWTODO")));
    }) << kCurrentKey << true;
    QTest::newRow("deleted") << Steps([] {
        UserSettings().createKey();
        QVERIFY(UserSettings(QStringLiteral("software\\kestrix\\current")).deleteKey());
    }) << kCurrentKey << false;
    // Deleting a key takes its subkeys along.
    QTest::newRow("subkey of a deleted key") << Steps([=] {
        UserSettings(patevents).createKey();
        QVERIFY(UserSettings().deleteKey());
    }) << patevents << false;
    // The parent was never created on its own, yet it must outlast the subkey that brought it into
    // being.
    QTest::newRow("parent of a deleted subkey") << Steps([=] {
        UserSettings(patevents).createKey();
        QVERIFY(UserSettings(patevents).deleteKey());
    }) << kCurrentKey << true;
}

void tst_Settings::keyExists()
{
    QFETCH(Steps, steps);
    QFETCH(QString, key);
    QFETCH(bool, exists);

    steps();
    QCOMPARE(UserSettings(key).keyExists(), exists);
}

void tst_Settings::valueNamesIgnoreCase_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("asked");

    QTest::newRow("lower, asked mixed") << "lettersfolder" << "LettersFolder";
    QTest::newRow("with a blank") << "Letters Directory" << "LETTERS DIRECTORY";
    QTest::newRow("label") << "Label30" << "label30";
}

void tst_Settings::valueNamesIgnoreCase()
{
    QFETCH(QString, written);
    QFETCH(QString, asked);

    UserSettings key;
    key.writeString(written, QStringLiteral("first"));
    QVERIFY(key.valueExists(asked));
    QCOMPARE(key.readString(asked), QStringLiteral("first"));

    // Writing under another spelling replaces the value and keeps the name.
    key.writeString(asked, QStringLiteral("second"));
    // The list holds one name in its first spelling: "lettersfolder" stays after a write to
    // "LettersFolder", with no second entry beside it.
    QCOMPARE(key.valueNames(), QStringList{written});
    QCOMPARE(UserSettings(kCurrentKey.toLower()).readString(written), QStringLiteral("second"));
}

void tst_Settings::typedReads_data()
{
    QTest::addColumn<QVariant>("stored");  // invalid: no such value
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("fallback");
    QTest::addColumn<QVariant>("expected");

    // A default-constructed QVariant is invalid and tells typedReads() to store nothing.
    // QVariant("") is valid and stores an empty text, which must win over the fallback.
    const QVariant missing;
    QTest::newRow("missing string") << missing << "string" << QVariant("[Unknown]") << QVariant("[Unknown]");
    QTest::newRow("empty string is not missing") << QVariant("") << "string" << QVariant("[Unknown]") << QVariant("");
    QTest::newRow("missing int") << missing << "int" << QVariant(30) << QVariant(30);
    QTest::newRow("int") << QVariant("-47") << "int" << QVariant(30) << QVariant(-47);
    QTest::newRow("not an int") << QVariant("abc") << "int" << QVariant(30) << QVariant(30);
    QTest::newRow("missing bool") << missing << "bool" << QVariant(true) << QVariant(true);
    // In these four rows the fallback is the opposite of the expected value, so a reader that
    // merely returned its fallback would fail.
    QTest::newRow("bool 0") << QVariant("0") << "bool" << QVariant(true) << QVariant(false);
    QTest::newRow("bool 1") << QVariant("1") << "bool" << QVariant(false) << QVariant(true);
    QTest::newRow("bool False") << QVariant("False") << "bool" << QVariant(true) << QVariant(false);
    QTest::newRow("bool true") << QVariant("true") << "bool" << QVariant(false) << QVariant(true);
    QTest::newRow("not a bool") << QVariant("maybe") << "bool" << QVariant(true) << QVariant(true);
    QTest::newRow("double") << QVariant("2.5") << "double" << QVariant(1.0) << QVariant(2.5);
    // The decimal sign is a point whatever the user's locale; "2,5" does not count as a number and
    // yields the fallback 1.0.
    QTest::newRow("not a double") << QVariant("2,5") << "double" << QVariant(1.0) << QVariant(1.0);
    QTest::newRow("date") << QVariant("2024-02-29") << "date" << QVariant(QDate()) << QVariant(QDate(2024, 2, 29));
    QTest::newRow("not a date") << QVariant("29/02/2024") << "date" << QVariant(QDate(2000, 1, 1))
                                << QVariant(QDate(2000, 1, 1));
    // The percent sign is not in the base64 alphabet, so the text cannot be decoded and the
    // fallback comes back.
    QTest::newRow("not base64") << QVariant("%%") << "bytes" << QVariant(QByteArray("x")) << QVariant(QByteArray("x"));
}

void tst_Settings::typedReads()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, type);
    QFETCH(QVariant, fallback);
    QFETCH(QVariant, expected);

    UserSettings key;
    // The key exists in every row, so the "missing" rows test a missing value and not a missing
    // key.
    key.createKey();
    if (stored.isValid())
        key.writeString(QStringLiteral("Value"), stored.toString());
    QCOMPARE(readAs(key, type, QStringLiteral("value"), fallback), expected);
}

void tst_Settings::typedWritesRoundTrip_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("string") << "string" << QVariant("C:\\Letters\\");
    QTest::newRow("int") << "int" << QVariant(-12639424);
    QTest::newRow("bool false") << "bool" << QVariant(false);
    QTest::newRow("bool true") << "bool" << QVariant(true);
    // The sum is 0.30000000000000004 as a double. It takes 17 significant digits to write that
    // back exactly; a shorter text would be read as 0.3.
    QTest::newRow("double") << "double" << QVariant(0.1 + 0.2);
    QTest::newRow("date") << "date" << QVariant(QDate(1999, 12, 31));
    // The 123 milliseconds have to survive as well.
    QTest::newRow("date and time") << "datetime" << QVariant(QDateTime(QDate(2024, 3, 1), QTime(23, 59, 58, 123)));
    // Every byte value once, including zero, line breaks and bytes that are not valid UTF-8 on
    // their own.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    QTest::newRow("bytes") << "bytes" << QVariant(bytes);
}

void tst_Settings::typedWritesRoundTrip()
{
    QFETCH(QString, type);
    QFETCH(QVariant, value);

    UserSettings key(kGridKey);
    writeAs(key, type, QStringLiteral("Value"), value);
    // Written to the file at once: a fresh reader of the file finds it.
    QVERIFY(IniFile(UserSettings::filePath()).valueExists(kGridKey.mid(1), QStringLiteral("value")));
    QCOMPARE(readAs(key, type, QStringLiteral("VALUE"), QVariant()), value);
}

void tst_Settings::awkwardTextsRoundTrip_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("surrounding blanks") << "  two blanks  ";
    // Three different line ends in one text. They must neither split the entry in the file nor be
    // turned into one another.
    QTest::newRow("line breaks") << "first\rsecond\r\nthird\n";
    QTest::newRow("quoted") << "\"quoted\"";
    // A backslash directly before a quote: escaping one without the other would end the text too
    // early.
    QTest::newRow("backslashes and a quote") << "C:\\dir\\\" x";
    QTest::newRow("equals sign") << "a=b";
    QTest::newRow("looks like a header") << "[SECTION]";
    QTest::newRow("looks like a comment") << "; not a comment";
    QTest::newRow("accents") << "Zoë's Café";
    QTest::newRow("a practice name with a slash") << "Smith / Jones Physio";
}

// Any text survives as a value and as a value name, read back from the file.
void tst_Settings::awkwardTextsRoundTrip()
{
    QFETCH(QString, text);

    UserSettings key;
    key.writeString(QStringLiteral("Value"), text);
    key.writeString(text, QStringLiteral("named"));

    // Built after the writes, so its answers come from the disk and not from what the key object
    // remembers.
    const IniFile file(UserSettings::filePath());
    QCOMPARE(file.readString(kCurrentKey, QStringLiteral("Value")), text);
    // The text serves as a name here, so an equals sign, a bracket or a semicolon in it must not
    // be read as the syntax of the file.
    QCOMPARE(file.keys(kCurrentKey), (QStringList{QStringLiteral("Value"), text}));
    QCOMPARE(file.readString(kCurrentKey, text), QStringLiteral("named"));
}

void tst_Settings::anotherCopySeesWrites()
{
    UserSettings key;
    key.writeInt(QStringLiteral("Diary Interval"), 15);
    QCOMPARE(key.readInt(QStringLiteral("Diary Interval"), 30), 15);
    // No lock file may stay behind once a write is done, or other copies of the program could be
    // held up.
    QVERIFY(!QFile::exists(UserSettings::filePath() + QStringLiteral(".lock")));

    // Another copy of the program changes the file.
    IniFile other(UserSettings::filePath());
    other.writeInt(kCurrentKey, QStringLiteral("diary interval"), 10);
    other.writeString(kCurrentKey, QStringLiteral("Current User"), QStringLiteral("SYSDBA"));
    other.save();

    // The key object was made before the other copy saved and has already read 15. Getting 10
    // shows that it notices the changed file.
    QCOMPARE(key.readInt(QStringLiteral("Diary Interval"), 30), 10);
    QCOMPARE(key.readString(QStringLiteral("current user")), QStringLiteral("SYSDBA"));
}

void tst_Settings::subKeyNames()
{
    UserSettings().createKey();
    UserSettings(kGridKey).createKey();
    UserSettings(QStringLiteral("\\Software\\waitinglist")).writeString(QStringLiteral("layout"), {});
    UserSettings(kCurrentKey + QStringLiteral("\\patevents\\inner")).createKey();
    UserSettings(kCurrentKey + QStringLiteral("\\PatientInvoices")).createKey();
    // The same subkey as "patevents" in another case; it must not be listed twice, and the first
    // spelling is the one shown.
    UserSettings(kCurrentKey.toLower() + QStringLiteral("\\PATEVENTS")).createKey();

    // An empty path stands for the root, whose one child appears once although it was written in
    // several spellings.
    QCOMPARE(UserSettings(QString()).subKeyNames(), QStringList{QStringLiteral("SOFTWARE")});
    QCOMPARE(UserSettings(QStringLiteral("software")).subKeyNames(),
             (QStringList{QStringLiteral("KESTRIX"), QStringLiteral("waitinglist")}));
    QCOMPARE(UserSettings(QStringLiteral("Software\\Kestrix")).subKeyNames(),
             (QStringList{QStringLiteral("CURRENT"), QStringLiteral("healthcompanygrid")}));
    // Direct children only: "inner" lies one level deeper and is missing here, while "patevents"
    // is listed although it was first made just as the parent of "inner".
    QCOMPARE(UserSettings().subKeyNames(), (QStringList{QStringLiteral("patevents"), QStringLiteral("PatientInvoices")}));
    QCOMPARE(UserSettings().subKey(QStringLiteral("PatEvents")).subKeyNames(), QStringList{QStringLiteral("inner")});
}

void tst_Settings::iniFileKeepsLayout_data()
{
    QTest::addColumn<QString>("lineEnd");
    QTest::newRow("LF") << "\n";
    QTest::newRow("CRLF") << "\r\n";
}

void tst_Settings::iniFileKeepsLayout()
{
    QFETCH(QString, lineEnd);
    // Puts the line end after the last line too, so the same helper builds both the file and the
    // expected result.
    const auto lines = [&](const QStringList& list) { return list.join(lineEnd) + lineEnd; };
    const QString path = folder_->filePath(QStringLiteral("kestrixp.ini"));
    writeFile(path, lines({"; captions of the diary colours", "[DIARYCOLOURS]", "Item1=Black caption",
                           "Item2 = Maroon caption", "Item17=", "", "[Other]", "Key=1"}));

    IniFile ini(path);
    QCOMPARE(ini.sections(), (QStringList{"DIARYCOLOURS", "Other"}));
    QCOMPARE(ini.keys(QStringLiteral("diarycolours")), (QStringList{"Item1", "Item2", "Item17"}));
    QCOMPARE(ini.readString(QStringLiteral("DiaryColours"), QStringLiteral("ITEM2")), QStringLiteral("Maroon caption"));
    QVERIFY(ini.valueExists(QStringLiteral("DIARYCOLOURS"), QStringLiteral("Item17")));
    // An entry with nothing after the equals sign is present but empty, so the fallback "x" must
    // not be used.
    QCOMPARE(ini.readString(QStringLiteral("DIARYCOLOURS"), QStringLiteral("Item17"), QStringLiteral("x")), QString());
    QCOMPARE(ini.readInt(QStringLiteral("other"), QStringLiteral("key"), 0), 1);

    // The changed line keeps the file's spelling of the name but loses the blanks around the
    // equals sign: "Item2 = Maroon caption" becomes "Item2=Late".
    ini.writeString(QStringLiteral("diarycolours"), QStringLiteral("ITEM2"), QStringLiteral("Late"));
    // A new entry goes after the last entry of its section, ahead of the blank line that sets off
    // the next heading.
    ini.writeString(QStringLiteral("DIARYCOLOURS"), QStringLiteral("Item3"), QStringLiteral("New"));
    // A new section goes to the end of the file, with a blank line before it.
    ini.writeInt(QStringLiteral("Extra"), QStringLiteral("Count"), 3);
    ini.save();

    QCOMPARE(readFile(path), lines({"; captions of the diary colours", "[DIARYCOLOURS]", "Item1=Black caption",
                                    "Item2=Late", "Item17=", "Item3=New", "", "[Other]", "Key=1", "", "[Extra]",
                                    "Count=3"}));
    // Saving must leave no helper file next to the ini file.
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files), QStringList{"kestrixp.ini"});
}

void tst_Settings::iniFileEraseSectionLeavesNextHeading()
{
    const QString path = folder_->filePath(QStringLiteral("x.ini"));
    writeFile(path, "[A]\nx=1\n; inside A\ny=2\n\n; heads B\n[B]\nz=3\n");

    IniFile ini(path);
    // The comment between x and y goes with section A. The blank line and the comment directly
    // above [B] belong to the next heading and stay.
    QVERIFY(ini.eraseSection(QStringLiteral("a")));
    QVERIFY(!ini.eraseSection(QStringLiteral("missing")));
    // Removing the last entry of B leaves its heading in place.
    QVERIFY(ini.deleteKey(QStringLiteral("b"), QStringLiteral("Z")));
    ini.save();
    QCOMPARE(readFile(path), QStringLiteral("\n; heads B\n[B]\n"));
}

// Lines the program did not change go back to disk byte for byte: bytes that
// are not UTF-8, mixed line ends, a last line without its line end.
void tst_Settings::savingKeepsUntouchedBytes()
{
    const QString path = UserSettings::filePath();
    // A hex escape swallows every hex digit that follows it, so the character after each one here
    // must not be a digit or a letter from a to f.
    const QByteArray before = QByteArrayLiteral(
        "; caf\xE9 in Latin-1\r\n"
        "[SOFTWARE\\KESTRIX\\CURRENT]\n"
        "Current User=J\xF6rg\r\n"
        "garbage \xFF\xFE line\n"
        "Server=MAIN");
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // Written raw, since writeFile() would encode the text as UTF-8. The block closes the
        // file, so the bytes are on disk before the key reads them.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    UserSettings key;
    QCOMPARE(key.readString(QStringLiteral("Server")), QStringLiteral("MAIN"));
    key.writeString(QStringLiteral("ActiveServer"), QStringLiteral("local"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The last line had no line end, so one is added before the new entry; without it the two
    // would run together as "Server=MAINActiveServer=local".
    QCOMPARE(file.readAll(), before + QByteArrayLiteral("\r\nActiveServer=local\r\n"));
}

void tst_Settings::programDir_data()
{
    QTest::addColumn<bool>("homeSet");
    QTest::newRow("KESTRIX_HOME set") << true;
    QTest::newRow("beside the executable") << false;
}

void tst_Settings::programDir()
{
    QFETCH(bool, homeSet);
    const QString home = folder_->filePath(QStringLiteral("home"));
    if (homeSet)
        qputenv("KESTRIX_HOME", home.toUtf8());
    // The home folder is never created in this test: the variable is taken at its word, without a
    // check that the folder exists.
    QCOMPARE(settings::programDir(), homeSet ? home : QCoreApplication::applicationDirPath());
}

void tst_Settings::programFileIgnoresCase_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("found");

    QTest::newRow("backslashes, other case") << "data\\demo.gdb" << "DATA/Demo.GDB";
    QTest::newRow("master database") << "default\\kestrixmaster.gdb" << "default/kestrixmaster.gdb";
    QTest::newRow("master database, upper case") << "DEFAULT\\KESTRIXMASTER.GDB" << "default/kestrixmaster.gdb";
    QTest::newRow("exact spelling first") << "cons.rtf" << "cons.rtf";
    // Both files on disk match when case is ignored. The expected one is Cons.RTF, which comes
    // first by character code, so the answer does not hang on the order of the directory listing.
    QTest::newRow("two spellings, neither exact") << "CONS.rtf" << "Cons.RTF";
    // The part that exists takes its spelling from the disk, the rest is kept as asked: "data"
    // becomes "DATA", "new.gdb" stays.
    QTest::newRow("new file in an existing folder") << "data\\new.gdb" << "DATA/new.gdb";
    // With nothing to match, only the backslash is turned into a slash.
    QTest::newRow("nothing exists yet") << "daily_backups\\Demo.GBK" << "daily_backups/Demo.GBK";
    QTest::newRow("beside the program") << "kestrixp.ini" << "kestrixp.ini";
}

void tst_Settings::programFileIgnoresCase()
{
    QFETCH(QString, asked);
    QFETCH(QString, found);

    const QString home = folder_->filePath(QStringLiteral("home"));
    // Cons.RTF and cons.rtf can exist side by side only on a file system that tells upper from
    // lower case.
    for (const char* file : {"DATA/Demo.GDB", "default/kestrixmaster.gdb", "Cons.RTF", "cons.rtf"})
        writeFile(home + u'/' + QLatin1String(file), QString());
    qputenv("KESTRIX_HOME", home.toUtf8());

    QCOMPARE(settings::programFile(asked), home + u'/' + found);
}

// Creates a QCoreApplication, which applicationDirPath() needs, but no GUI application, so the
// tests run without a display.
QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_settings.moc"
