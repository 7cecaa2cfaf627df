// The file operations of the platform layer, including their failures, for real.
#include "platform/files.h"
#include "test_support.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace korrivel;
using namespace korrivel::testing;

// Each case makes its own TempCwd and mostly hands the platform layer a bare name such as
// "data.txt", then checks the result through the full path from filePath(). The current folder,
// the file-size limit and signal handlers belong to the whole process, so a case must put back
// what it changes before the next one runs.
class FilesTest : public QObject
{
    Q_OBJECT
private slots:
    void fileLength_data();
    void fileLength();
    void atomicWriteReplacesTheFile();
    void atomicWriteKeepsASymbolicLink();
    void fullDiskLeavesThePreviousFileWhole_data();
    void fullDiskLeavesThePreviousFileWhole();
    void unwritableFolderFailsWithAReason();
    void readFileStopsAtTheLimit();
};

void FilesTest::fileLength_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("small") << qint64(1024);
    // 98304 bytes: cut to 16 bits this would read as 32768, or as a negative number if signed.
    QTest::newRow("past 16 bits") << qint64(32768 + 65536);
    // 5368709120 bytes, above the 4294967296 that 32 bits can count. The cast comes before the
    // shift because 5 << 30 overflows an int.
    QTest::newRow("past 32 bits, sparse") << (qint64(5) << 30);
}

void FilesTest::fileLength()
{
    QFETCH(qint64, size);
    TempCwd cwd;
    QFile file(cwd.filePath("watched.log"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
    file.close();
    QCOMPARE(platform::fileLength(file.fileName()), std::optional<qint64>(size));
    // Relative paths are taken from the current folder.
    QCOMPARE(platform::fileLength("watched.log"), std::optional<qint64>(size));
    QCOMPARE(platform::fileLength("no-such-file"), std::nullopt);
    // A missing file and an empty path give no value at all, which keeps them apart from the
    // "empty" row's length of 0.
    QCOMPARE(platform::fileLength(QString()), std::nullopt);
}

void FilesTest::atomicWriteReplacesTheFile()
{
    TempCwd cwd;
    // The old contents are longer so that overwriting without truncating would leave a tail and
    // fail the comparison.
    QVERIFY(writeBytes(cwd.filePath("data.txt"), "old contents, longer than the new"));
    QVERIFY(platform::writeFileAtomically("data.txt", "new").ok());
    QCOMPARE(readBytes(cwd.filePath("data.txt")), QByteArray("new"));
    // The listing also proves that no temporary file stays behind.
    QCOMPARE(QDir(cwd.path()).entryList(QDir::Files), QStringList{"data.txt"});
}

void FilesTest::atomicWriteKeepsASymbolicLink()
{
    TempCwd cwd;
    QVERIFY(QDir(cwd.path()).mkdir("real"));
    QVERIFY(writeBytes(cwd.filePath("real/settings.txt"), "old"));
    QVERIFY(QFile::link("real/settings.txt", cwd.filePath("data.txt")));
    QVERIFY(platform::writeFileAtomically("data.txt", "new").ok());
    // Renaming a new file over the link would turn data.txt into a regular file and leave "old" in
    // real/settings.txt; these two checks catch both.
    QVERIFY(QFileInfo(cwd.filePath("data.txt")).isSymLink());
    QCOMPARE(readBytes(cwd.filePath("real/settings.txt")), QByteArray("new"));
}

void FilesTest::fullDiskLeavesThePreviousFileWhole_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("small write that fails at flush") << 100;
    QTest::newRow("large write that fails part way") << (1 << 20);
}

void FilesTest::fullDiskLeavesThePreviousFileWhole()
{
    QFETCH(int, size);
    TempCwd cwd;
    const QByteArray before("\"a\",\"b\",1,\"\",\"\",\"\",\" \"\r\n");
    QVERIFY(writeBytes(cwd.filePath("data.txt"), before));

    // A file-size limit makes every write past 16 bytes fail with EFBIG, as a full disk would.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ ends the process by default; ignored, it lets the write return an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // Only the soft limit drops. The hard limit stays, so an unprivileged process can raise the
    // soft one again.
    tiny.rlim_cur = 16;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const Status status = platform::writeFileAtomically("data.txt", QByteArray(size, 'x'));
    // Restored before any check, since a failing QVERIFY returns at once and would leave the limit
    // on later cases.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!status.ok());
    QVERIFY(!status.reason().isEmpty());
    QCOMPARE(readBytes(cwd.filePath("data.txt")), before);
    QCOMPARE(QDir(cwd.path()).entryList(QDir::Files), QStringList{"data.txt"});
}

void FilesTest::unwritableFolderFailsWithAReason()
{
    TempCwd cwd;
    const QString target = cwd.filePath("data.txt");
    QVERIFY(writeBytes(target, "old"));
    QVERIFY(QFile::setPermissions(cwd.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup |
                                                  QFile::ReadOther | QFile::ExeOther));
    // The file itself stays writable by others, so only the folder stands in the way, and a
    // fallback to writing in place would show up as changed contents.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                              QFile::WriteOther | QFile::ReadGroup));

    // As root, permissions do not bite: save as an unprivileged user instead.
    QStringList command{QStringLiteral(SAVE_HELPER), target, QStringLiteral("new")};
    if (geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty())
            QSKIP("running as root without setpriv: cannot test an unwritable folder");
        command =
            QStringList{setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"} + command;
    }
    QProcess helper;
    // The arguments are taken by reference, so they no longer include the program name that
    // takeFirst() removed.
    helper.start(command.takeFirst(), command);
    QVERIFY(helper.waitForFinished(30000));
    const QByteArray reason = helper.readAllStandardError();
    // Write permission returns before the checks, so the folder can be emptied even if one fails.
    QFile::setPermissions(cwd.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 1);
    QVERIFY2(!reason.trimmed().isEmpty(), "the failure carries no reason");
    QCOMPARE(readBytes(target), QByteArray("old"));
}

void FilesTest::readFileStopsAtTheLimit()
{
    TempCwd cwd;
    QVERIFY(writeBytes(cwd.filePath("big"), QByteArray(1000, 'x')));
    QByteArray out;
    // Reaching the limit is no error: 1000 bytes with a limit of 10 succeed and yield the first
    // 10.
    QVERIFY(platform::readFile("big", 10, &out).ok());
    QCOMPARE(out, QByteArray(10, 'x'));
    QVERIFY(!platform::readFile("missing", 10, &out).ok());
}

QTEST_GUILESS_MAIN(FilesTest)
#include "tst_files.moc"
