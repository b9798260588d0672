// ZIP archives: the backup archive written with progress, updated in place,
// spread over volumes, read back, and hostile or damaged archives.

#include "platform/archive/archive.h"

#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing::noise;

// The tests put files into a temporary folder, pack them with archive::Writer or with libzip
// itself, and compare what archive::list, archive::test and archive::Reader give back with the
// bytes that went in. A Writer gets its files, volume size and callbacks first, since write() does
// the packing and calls the callbacks. Failures come as exceptions, so a call of archive::test
// that simply returns has passed. The tests share no state, as each one that touches the disk has
// a QTemporaryDir of its own that removes its folder at the end.
QString writeFile(const QString& path, const QByteArray& data) { return testing::writeTestFile(path, data); }
QByteArray readFile(const QString& path) { return testing::readTestFile(path); }

// Moves the file's time into the past by secondsAgo, so that a later rewrite of the file counts as
// newer.
void setModified(const QString& path, qint64 secondsAgo)
{
    QFile file(path);
    // QFile sets times only on an open file, and ReadWrite opens it without emptying it.
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime);
}

// An archive with the given entry names, written with libzip directly.
void writeRawArchive(const QString& path, const QList<QPair<QByteArray, QByteArray>>& entries)
{
    // The names go in as given, "../" and leading slashes included, which is why the hostile
    // archives are built here and not with archive::Writer.
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY(za);
    for (const auto& [name, data] : entries) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it during zip_close,
        // so the entries have to live until then; the loop binds references into the caller's
        // list, which does.
        zip_source_t* source = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        // Without an overwrite flag libzip refuses a name the archive already has, so the names in
        // one list must differ.
        QVERIFY(zip_file_add(za, name.constData(), source, 0) >= 0);
    }
    // The packing and writing happen in this call, so an error in either shows here and not at
    // zip_file_add.
    QCOMPARE(zip_close(za), 0);
}

// Keeps the order of the archive, so comparing the result checks the order of the entries as well
// as their names.
QStringList entryNames(const QList<archive::Entry>& entries)
{
    QStringList result;
    for (const archive::Entry& e : entries)
        result << e.name;
    return result;
}

// Unpacks the whole archive through one Reader and returns the folder for use in the comparisons.
// An ArchiveError passes through to the caller, which the test of damaged archives relies on.
QString extractAll(const QString& archivePath, const QString& folder)
{
    QDir().mkpath(folder);
    archive::Reader reader(archivePath);
    for (const archive::Entry& entry : reader.entries())
        reader.extract(entry.index, folder);
    return folder;
}

}  // namespace

class TestArchive : public QObject {
    Q_OBJECT

private slots:
    // One path per row goes through three functions. The stored name loses its root or drive and
    // gets forward slashes, the base name is what follows the last separator, and a ".." part
    // makes the name unsafe.
    void names_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("unsafe");
        QTest::newRow("absolute") << "/home/kx/DATA/Smith.GBK" << "home/kx/DATA/Smith.GBK" << "Smith.GBK" << false;
        // Both the drive "C:" and the root behind it go, leaving "Letters/a.rtf".
        QTest::newRow("drive") << "C:\\Letters\\a.rtf" << "Letters/a.rtf" << "a.rtf" << false;
        QTest::newRow("relative") << "letters/b.rtf" << "letters/b.rtf" << "b.rtf" << false;
        QTest::newRow("climbing") << "../../etc/passwd" << "../../etc/passwd" << "passwd" << true;
        // Backslashes count as separators, so the two ".." parts are seen although the path holds
        // no forward slash.
        QTest::newRow("windows climbing") << "a\\..\\..\\x.rtf" << "a/../../x.rtf" << "x.rtf" << true;
        QTest::newRow("folder") << "letters/" << "letters/" << "" << false;
        // The path ends where it began, yet it is unsafe: the ".." itself decides, not where the
        // path leads. The base name is empty, so ".." cannot become a file name.
        QTest::newRow("dots") << "a/.." << "a/.." << "" << true;
        // A drive without a root is cut off too, or "D:" would stay in the stored name.
        QTest::newRow("drive relative") << "D:evil.rtf" << "evil.rtf" << "evil.rtf" << false;
        // Cutting the drive leaves "../evil.rtf", which still climbs, so dropping the prefix does
        // not make the name acceptable.
        QTest::newRow("drive climbing") << "D:..\\evil.rtf" << "../evil.rtf" << "evil.rtf" << true;
    }
    void names()
    {
        QFETCH(QString, path);
        QFETCH(QString, stored);
        QFETCH(QString, base);
        QFETCH(bool, unsafe);
        QCOMPARE(archive::storedName(path), stored);
        QCOMPARE(archive::safeBaseName(path), base);
        // The raw path is judged here, not the result of storedName.
        QCOMPARE(archive::isUnsafeName(path), unsafe);
    }

    // Files go in under their paths without root, with progress, and come
    // back byte for byte under their base names.
    void roundTripWithProgress()
    {
        QTemporaryDir dir;
        const QString big = writeFile(dir.filePath("data/PRACTICE.GBK"), noise(700000, 1));
        const QString letter = writeFile(dir.filePath("letters/Smith 1.rtf"), QByteArray(20000, 'a'));
        archive::Writer writer(dir.filePath("out/backup.zip"));
        // The folder is made after the Writer, so the constructor does not need it; it has to be
        // there by write().
        QDir().mkpath(dir.filePath("out"));
        writer.addFile(big);
        writer.addFile(letter);
        QStringList started;
        QList<int> archivePercents;
        int lastFilePercent = -1;
        // The callbacks hold references to the locals above and run inside write(), so they must
        // be set before it.
        writer.onFileStarted = [&](const QString& file) { started << file; };
        writer.onFileProgress = [&](int percent) { lastFilePercent = percent; };
        writer.onArchiveProgress = [&](int percent) { archivePercents << percent; };
        // The result is the number of files packed.
        QCOMPARE(writer.write(), 2);

        // The callback gets the path given to addFile, not the stored name.
        QCOMPARE(started, QStringList({big, letter}));
        QCOMPARE(lastFilePercent, 100);
        // More than two reports means there were steps between the start and the end. The order
        // check after it allows the same percentage twice but no step back.
        QVERIFY(archivePercents.size() > 2);
        QVERIFY(std::is_sorted(archivePercents.begin(), archivePercents.end()));
        QCOMPARE(archivePercents.last(), 100);

        const QList<archive::Entry> entries = archive::list(dir.filePath("out/backup.zip"));
        QCOMPARE(entryNames(entries), QStringList({archive::storedName(big), archive::storedName(letter)}));
        QVERIFY(!entries[0].name.startsWith('/'));
        // In the ZIP format method 8 is Deflate, so the entry was compressed and not merely
        // stored.
        QCOMPARE(entries[0].method, 8);
        archive::test(dir.filePath("out/backup.zip"));

        const QString out = extractAll(dir.filePath("out/backup.zip"), dir.filePath("restored"));
        // The folder "data" of the source is gone here: extract() writes under the base name
        // alone.
        QCOMPARE(readFile(out + "/PRACTICE.GBK"), readFile(big));
        QCOMPARE(readFile(out + "/Smith 1.rtf"), readFile(letter));
    }

    // An existing archive is updated: newer files replace their entries,
    // new files are added, the other entries stay.
    void existingArchiveIsUpdated()
    {
        QTemporaryDir dir;
        const QString a = writeFile(dir.filePath("a.rtf"), "first a");
        const QString b = writeFile(dir.filePath("b.rtf"), "first b");
        // Both files are dated an hour back before the first packing. Without this the rewrite of
        // b could fall within the same tick of the file clock and not count as newer.
        setModified(a, 3600);
        setModified(b, 3600);
        const QString target = dir.filePath("practice.zip");
        {
            // The inner block ends the first Writer before a second one opens the same target.
            archive::Writer writer(target);
            writer.addFile(a);
            writer.addFile(b);
            writer.write();
        }
        writeFile(b, "second b");
        const QString c = writeFile(dir.filePath("c.rtf"), "first c");
        // With a gone from the disk and not given to the second Writer, its entry can come only
        // from the existing archive.
        QFile::remove(a);
        archive::Writer writer(target);
        writer.addFile(b);
        writer.addFile(c);
        writer.write();

        const QString out = extractAll(target, dir.filePath("out"));
        QCOMPARE(readFile(out + "/a.rtf"), QByteArray("first a"));
        QCOMPARE(readFile(out + "/b.rtf"), QByteArray("second b"));
        QCOMPARE(readFile(out + "/c.rtf"), QByteArray("first c"));
    }

    // A failing write leaves the previous archive as it was and no
    // temporary file behind.
    void failedWriteKeepsPreviousArchive()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("practice.zip");
        const QString a = writeFile(dir.filePath("in/a.rtf"), "kept");
        {
            archive::Writer writer(target);
            writer.addFile(a);
            writer.write();
        }
        const QByteArray before = readFile(target);

        const QString gone = writeFile(dir.filePath("in/gone.rtf"), noise(4000, 2));
        archive::Writer writer(target);
        writer.addFile(gone);
        QFile::remove(gone);  // vanishes between the listing and the packing
        // A plain try block is used because the message matters too: it has to name the file that
        // could not be read.
        try {
            writer.write();
            QFAIL("an unreadable file must fail the archive");
        } catch (const archive::ArchiveError& e) {
            QVERIFY2(e.message().contains("gone.rtf"), qPrintable(e.message()));
        }
        QCOMPARE(readFile(target), before);
        // The listing covers files directly in the folder, so "in" is not counted, while a
        // temporary file left beside the target would be.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"practice.zip"}));
    }

    void readOnlyTargetIsRefused()
    {
        // Permission bits do not stop root, so for root the write would succeed and the test would
        // fail without a reason.
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QTemporaryDir dir;
        // Mode 0555 takes away the right to create files in the folder. The mode is set back at
        // the end so that the temporary folder can be removed.
        QDir().mkpath(dir.filePath("locked"));
        ::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0555);
        archive::Writer writer(dir.filePath("locked/practice.zip"));
        writer.addFile(writeFile(dir.filePath("a.rtf"), "a"));
        QVERIFY_THROWS_EXCEPTION(archive::ArchiveError, writer.write());
        QVERIFY(QDir(dir.filePath("locked")).isEmpty());
        ::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0755);
    }

    // Entry names that climb out or carry a root are unpacked under their
    // base name inside the folder asked for, never elsewhere.
    void hostileNamesStayInTheFolder()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("hostile.zip");
        writeRawArchive(zip, {{"../../escaped.rtf", "x"}, {"/tmp/rooted.rtf", "y"}, {"..\\..\\win.rtf", "z"}});
        // Two levels down, "../../escaped.rtf" would land directly in the temporary folder, where
        // the checks below can look for it.
        const QString out = dir.filePath("inside/deeper");
        QDir().mkpath(out);
        const QString written = extractAll(zip, out);
        // entryList sorts by name, so the expected list is alphabetical and not in archive order.
        QCOMPARE(QDir(written).entryList(QDir::Files),
                 QStringList({"escaped.rtf", "rooted.rtf", "win.rtf"}));
        QVERIFY(!QFile::exists(dir.filePath("escaped.rtf")));
        QVERIFY(!QFile::exists(dir.filePath("inside/escaped.rtf")));
        // The rooted name counts as safe: a leading slash is simply dropped, and ".." alone makes
        // a name unsafe.
        for (const archive::Entry& e : archive::list(zip))
            QCOMPARE(archive::isUnsafeName(e.name), e.name.contains(".."));
    }

    void damagedArchivesAreRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a zip") << "text";
        QTest::newRow("truncated") << "truncate";
        QTest::newRow("corrupt data") << "flip";
        QTest::newRow("empty file") << "empty";
    }
    void damagedArchivesAreRefused()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString zip = dir.filePath("practice.zip");
        // Noise hardly shrinks, so the entry fills most of the file. Half of it then lacks the
        // directory at the end of the archive, and byte 1000 lies well inside the packed data,
        // past the header and the 12-character name.
        writeRawArchive(zip, {{"PRACTICE.GBK", noise(50000, 3)}});
        QByteArray bytes = readFile(zip);
        if (damage == "text")
            bytes = "This is a letter, not an archive.";
        else if (damage == "truncate")
            bytes.truncate(bytes.size() / 2);
        else if (damage == "flip")
            bytes[1000] = char(bytes[1000] ^ 0x55);
        else
            bytes.clear();
        writeFile(zip, bytes);
        const QString out = dir.filePath("out");
        QDir().mkpath(out);
        QVERIFY_THROWS_EXCEPTION(archive::ArchiveError, archive::test(zip));
        QVERIFY_THROWS_EXCEPTION(archive::ArchiveError, extractAll(zip, out));
        // With corrupt data the directory still reads well and the failure comes from the entry
        // itself, so extract() must not leave a partial file.
        QVERIFY(QDir(out).isEmpty());
    }

    // Past the room of a volume the archive is split into standard volumes,
    // each asked for first; they read back as one archive.
    void splitVolumesRoundTrip()
    {
        QTemporaryDir dir;
        const QString big = writeFile(dir.filePath("in/PRACTICE.GBK"), noise(300000, 4));
        const QString letter = writeFile(dir.filePath("in/letter.rtf"), noise(50000, 5));
        const QString target = dir.filePath("disk/kestrix.zip");
        QDir().mkpath(dir.filePath("disk"));
        archive::Writer writer(target);
        writer.setVolumeSize(100000);
        writer.addFile(big);
        writer.addFile(letter);
        QList<int> asked;
        // Returning true goes on to the next volume; the numbers start at 1.
        writer.onNextVolume = [&](int disk) {
            asked << disk;
            return true;
        };
        writer.write();

        // 350000 bytes of noise in volumes of at most 100000 need four, and the first is asked for
        // like the others.
        QCOMPARE(asked, QList<int>({1, 2, 3, 4}));
        const QStringList volumes = archive::volumes(target);
        QCOMPARE(volumes.size(), 4);
        QVERIFY(volumes[0].endsWith("kestrix.z01"));
        for (const QString& volume : volumes)
            QVERIFY(QFileInfo(volume).size() <= 100000);
        archive::test(target);
        const QString out = extractAll(target, dir.filePath("out"));
        QCOMPARE(readFile(out + "/PRACTICE.GBK"), readFile(big));
        QCOMPARE(readFile(out + "/letter.rtf"), readFile(letter));

        // Another implementation joins and checks them as well.
        const QString zipTool = QStandardPaths::findExecutable("zip");
        const QString unzipTool = QStandardPaths::findExecutable("unzip");
        // The skip comes after our own checks, so those have run even where the tools are missing.
        if (zipTool.isEmpty() || unzipTool.isEmpty())
            QSKIP("zip and unzip are not installed");
        QProcess join;
        // A split size of 0 makes zip join the volumes, and --out puts the result in a new file.
        join.start(zipTool, {"-s", "0", target, "--out", dir.filePath("joined.zip")});
        QVERIFY(join.waitForFinished());
        QCOMPARE(join.exitCode(), 0);
        QProcess check;
        // The option -t unpacks in memory and compares the checksums without writing files.
        check.start(unzipTool, {"-t", dir.filePath("joined.zip")});
        QVERIFY(check.waitForFinished());
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    }

    // Volumes written by another program read back too.
    void foreignSplitArchiveReads()
    {
        const QString zipTool = QStandardPaths::findExecutable("zip");
        if (zipTool.isEmpty())
            QSKIP("zip is not installed");
        QTemporaryDir dir;
        const QByteArray data = noise(200000, 6);
        writeFile(dir.filePath("PRACTICE.GBK"), data);
        QProcess pack;
        // Working in the folder gives the entry a name without a path and puts the volumes where
        // the checks expect them.
        pack.setWorkingDirectory(dir.path());
        pack.start(zipTool, {"-s", "64k", "split.zip", "PRACTICE.GBK"});
        QVERIFY(pack.waitForFinished());
        QCOMPARE(pack.exitCode(), 0);
        // 200000 bytes of noise do not fit in one 64k volume; this makes sure that zip did split
        // before the reading is judged.
        QVERIFY(QFile::exists(dir.filePath("split.z01")));
        const QString out = extractAll(dir.filePath("split.zip"), dir.filePath("out"));
        QCOMPARE(readFile(out + "/PRACTICE.GBK"), data);
    }

    void cancelledVolumeLeavesNothing()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("kestrix.zip");
        archive::Writer writer(target);
        writer.setVolumeSize(60000);
        writer.addFile(writeFile(dir.filePath("in/PRACTICE.GBK"), noise(200000, 7)));
        // At 60000 bytes a volume, 200000 bytes need at least four. Volumes 1 and 2 are accepted
        // and 3 is refused, so the cancel comes when there is already something to clear away.
        writer.onNextVolume = [](int disk) { return disk < 3; };
        QVERIFY_THROWS_EXCEPTION(archive::ArchiveCancelled, writer.write());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }
};

// The tests need no window, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestArchive)
#include "tst_archive.moc"
