// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Saving a file in the platform layer, on real files, hostile ones included: what a
// save replaces, keeps and refuses, and what a killed or failing save leaves.
#include "platform/file_saving.h"
#include "test_support.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace korrivel;
using namespace korrivel::testing;

namespace {

struct stat statOf(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

mode_t modeOf(const QString &path)
{
    return statOf(path).st_mode & 07777;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::Dirs |
                                  QDir::NoDotAndDotDot);
}

// store_helper's "replace PATH TEXT" under strace with extra options; empty without strace.
QStringList tracedReplace(const QStringList &options, const QString &path, const char *text)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return {};
    // LeakSanitizer cannot work in a traced process and would fail it at its exit.
    const QString asan =
        QString::fromLocal8Bit(qgetenv("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0");
    return QStringList{QStringLiteral("env"), QStringLiteral("ASAN_OPTIONS=") + asan, strace,
                       QStringLiteral("-qq")} +
           options +
           QStringList{storeHelper(), QStringLiteral("replace"), path, QString::fromLatin1(text)};
}

// strace options that trace the calls on path: on the file itself, and on its folder, by whose
// descriptor the save opens the file.
QStringList onPath(const QString &path)
{
    return {"-P", path, "-P", QFileInfo(path).absolutePath()};
}

// Which call of close on path (as onPath() traces them), counting from 1, closes the descriptor
// that a save opened to write the file in place; 0 when none does.
int closeOfTheWriteInPlace(const QString &path, const char *text)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("trace"));
    const QString name = QFileInfo(path).fileName();
    if (run(tracedReplace(QStringList{"-y", "-e", "trace=openat,close", "-o", log} + onPath(path),
                          path, text))
            .exitCode < 0)
        return 0;
    int closes = 0;
    QString written; // "close(5</folder/name>)" once the write in place has opened it
    const QList<QByteArray> lines = readBytes(log).value_or(QByteArray()).split('\n');
    for (const QByteArray &line : lines) {
        const QString traced = QString::fromLocal8Bit(line);
        if (traced.startsWith(QStringLiteral("openat(")) &&
            traced.contains(QStringLiteral("\"%1\", O_RDWR").arg(name))) {
            const qsizetype result = traced.lastIndexOf(QStringLiteral(" = "));
            written = QStringLiteral("close(") + traced.mid(result + 3).trimmed() + u')';
        } else if (traced.startsWith(QStringLiteral("close("))) {
            ++closes;
            if (!written.isEmpty() && traced.startsWith(written))
                return closes;
        }
    }
    return 0;
}

// Which call of syscall, counting from 1, is the first whose traced line holds marker, in a
// run of store_helper replace; 0 when none is.
int callNumber(const QString &syscall, const QString &marker, const QString &path, const char *text)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("trace"));
    if (run(tracedReplace({"-e", "trace=" + syscall, "-o", log}, path, text)).exitCode < 0)
        return 0;
    int count = 0;
    const QList<QByteArray> lines = readBytes(log).value_or(QByteArray()).split('\n');
    for (const QByteArray &line : lines) {
        const QString traced = QString::fromLocal8Bit(line);
        if (!traced.startsWith(syscall + u'('))
            continue;
        ++count;
        if (traced.contains(marker))
            return count;
    }
    return 0;
}

// strace options that stop a run of store_helper replace with SIGSTOP right after the last call
// on path that comes before the first one whose traced line holds marker, as a first, counting
// run finds it; none without strace or when no call holds marker. The counting run saves.
QStringList stopJustBefore(const QString &marker, const QString &path, const char *text)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("trace"));
    if (run(tracedReplace(QStringList{"-o", log} + onPath(path), path, text)).exitCode < 0)
        return {};
    QHash<QString, int> calls;
    QString previous;
    const QList<QByteArray> lines = readBytes(log).value_or(QByteArray()).split('\n');
    for (const QByteArray &line : lines) {
        const QString traced = QString::fromLocal8Bit(line);
        const qsizetype open = traced.indexOf(u'(');
        if (open <= 0 || traced.startsWith(QStringLiteral("---")))
            continue;
        if (traced.contains(marker)) {
            if (previous.isEmpty())
                return {};
            return {"-e", QStringLiteral("inject=%1:signal=SIGSTOP:when=%2")
                              .arg(previous)
                              .arg(calls.value(previous))};
        }
        previous = traced.left(open);
        ++calls[previous];
    }
    return {};
}

// A save under strace held where an injected SIGSTOP stopped it, for as long as the test takes,
// until resume().
class HeldSave
{
public:
    // Starts the command (from tracedReplace(), tracing into trace()); false when it cannot.
    bool start(QStringList command)
    {
        if (command.isEmpty())
            return false;
        m_strace.start(command.takeFirst(), command);
        return m_strace.waitForStarted();
    }
    QString trace() const { return m_dir.filePath(QStringLiteral("trace")); }
    // Whether the save has stopped (strace says so once it has).
    bool held() const
    {
        return readBytes(trace()).value_or(QByteArray()).contains("--- stopped by SIGSTOP ---");
    }
    // Lets the save go on; false when strace has no tracee to resume.
    bool resume()
    {
        const QString pid = QString::number(m_strace.processId());
        bool ok = false;
        const pid_t saver = readBytes(QStringLiteral("/proc/%1/task/%1/children").arg(pid))
                                .value_or(QByteArray())
                                .trimmed()
                                .toInt(&ok);
        return ok && ::kill(saver, SIGCONT) == 0;
    }
    // Waits for the save's end: its exit code and what it said, or -1.
    Outcome finish()
    {
        Outcome outcome;
        if (m_strace.waitForFinished(30000) && m_strace.exitStatus() == QProcess::NormalExit) {
            outcome.exitCode = m_strace.exitCode();
            outcome.output = QString::fromUtf8(m_strace.readAll());
        }
        return outcome;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_strace;
};

} // namespace

class FileSavingTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetSharedRecords(); } // each case starts as a new run
    void replacesAndFollowsASymbolicLink();
    void neverReplacesWhatIsNotARegularFile_data();
    void neverReplacesWhatIsNotARegularFile();
    void keepsModeOwnerAndHardLinks_data();
    void keepsModeOwnerAndHardLinks();
    void aNewFileLetsNoOneElseWrite_data();
    void aNewFileLetsNoOneElseWrite();
    void refusesAFileItsOwnerMayNotWrite();
    void fullDiskLeavesThePreviousFileWhole_data();
    void fullDiskLeavesThePreviousFileWhole();
    void writesInPlaceWhenTheFolderIsNotWritable();
    void failedInPlaceWritePutsTheOldBytesBack();
    void killedSavesLeaveNothingForLong();
    void leftoversOfOthersAreNotTouched();
    void aSecondRunStartingMidSaveLeavesItWhole();
    void failingToMakeTheTemporaryFileWritesNothing();
    void aFolderSwappedDuringASaveIsNotWrittenThrough();
    void failedSyncOfTheTemporaryFileReplacesNothing();
    void fileSwappedDuringAnInPlaceSaveIsNotWritten_data();
    void fileSwappedDuringAnInPlaceSaveIsNotWritten();
    void anInPlaceSaveKilledAtAnyCallLeavesTheOldOrTheNewRecord_data();
    void anInPlaceSaveKilledAtAnyCallLeavesTheOldOrTheNewRecord();
    void doubleFaultsInPlaceSayWhatIsTrue_data();
    void doubleFaultsInPlaceSayWhatIsTrue();
    void aLongFileIsNeverReadToBeWrittenInPlace();
};

void FileSavingTest::replacesAndFollowsASymbolicLink()
{
    TempCwd cwd;
    QVERIFY(writeBytes(cwd.filePath("data.txt"), "old contents, longer than the new"));
    QVERIFY(platform::replaceFileContents("data.txt", "new").ok());
    QCOMPARE(readBytes(cwd.filePath("data.txt")), QByteArray("new"));
    QCOMPARE(filesIn(cwd.path()), QStringList{"data.txt"});

    QVERIFY(QDir(cwd.path()).mkdir("real"));
    QVERIFY(writeBytes(cwd.filePath("real/settings.txt"), "old"));
    QVERIFY(QFile::remove(cwd.filePath("data.txt")));
    QVERIFY(QFile::link("real/settings.txt", cwd.filePath("data.txt")));
    QVERIFY(platform::replaceFileContents("data.txt", "new").ok());
    QVERIFY(QFileInfo(cwd.filePath("data.txt")).isSymLink());
    QCOMPARE(readBytes(cwd.filePath("real/settings.txt")), QByteArray("new"));
    QCOMPARE(filesIn(cwd.filePath("real")), QStringList{"settings.txt"});
}

void FileSavingTest::neverReplacesWhatIsNotARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("throughLink");
    for (const char *kind : {"fifo", "folder", "socket"}) { // a device: tst_file_saving_root
        QTest::addRow("%s, linked", kind) << QString::fromLatin1(kind) << true;
        QTest::addRow("%s, itself", kind) << QString::fromLatin1(kind) << false;
    }
}

void FileSavingTest::neverReplacesWhatIsNotARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, throughLink);
    TempCwd cwd;
    const QString target = cwd.filePath(throughLink ? "target" : "data.txt");
    QVERIFY(makeSpecial(kind, target));
    if (throughLink)
        QVERIFY(QFile::link("target", cwd.filePath("data.txt")));
    const struct stat before = statOf(target);

    const Status status = platform::replaceFileContents("data.txt", "new");
    QVERIFY(!status.ok());
    QVERIFY2(status.reason().contains(QStringLiteral("通常のファイルではありません")),
             qPrintable(status.reason()));
    const struct stat after = statOf(target);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_rdev, before.st_rdev);
    QCOMPARE(QFileInfo(cwd.filePath("data.txt")).isSymLink(), throughLink);
}

void FileSavingTest::keepsModeOwnerAndHardLinks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("hardLink");
    QTest::newRow("0640") << 0640 << 0640 << false;
    QTest::newRow("0600") << 0600 << 0600 << false;
    QTest::newRow("0666") << 0666 << 0666 << false;
    QTest::newRow("set-id bits are dropped") << 06755 << 0755 << false;
    QTest::newRow("hard link stays linked") << 0644 << 0644 << true;
    // Another user's file: tst_file_saving_root.
}

void FileSavingTest::keepsModeOwnerAndHardLinks()
{
    QFETCH(int, mode);
    QFETCH(int, expected);
    QFETCH(bool, hardLink);
    TempCwd cwd;
    const QString path = cwd.filePath("data.txt");
    QVERIFY(writeBytes(path, "old"));
    QVERIFY(setMode(path, mode_t(mode)));
    if (hardLink)
        QCOMPARE(::link(QFile::encodeName(path).constData(),
                        QFile::encodeName(cwd.filePath("second-name")).constData()),
                 0);
    const struct stat before = statOf(path);

    QVERIFY(platform::replaceFileContents("data.txt", "new").ok());
    const struct stat after = statOf(path);
    QCOMPARE(int(after.st_mode & 07777), expected);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(readBytes(path), QByteArray("new"));
    if (hardLink) {
        QCOMPARE(after.st_nlink, nlink_t(2));
        QCOMPARE(readBytes(cwd.filePath("second-name")), QByteArray("new"));
    }
}

void FileSavingTest::aNewFileLetsNoOneElseWrite_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("expected");
    QTest::newRow("umask 002, as in a group project") << 002 << 0644;
    QTest::newRow("umask 000") << 000 << 0644;
    QTest::newRow("umask 022") << 022 << 0644;
    QTest::newRow("umask 077") << 077 << 0600;
}

void FileSavingTest::aNewFileLetsNoOneElseWrite()
{
    QFETCH(int, umask);
    QFETCH(int, expected);
    TempCwd cwd;
    const mode_t previous = ::umask(mode_t(umask));
    const Status status = platform::replaceFileContents("data.txt", "new");
    ::umask(previous);
    QVERIFY2(status.ok(), qPrintable(status.reason()));
    QCOMPARE(int(modeOf(cwd.filePath("data.txt"))), expected);
    QCOMPARE(readBytes(cwd.filePath("data.txt")), QByteArray("new"));
}

void FileSavingTest::refusesAFileItsOwnerMayNotWrite()
{
    TempCwd cwd;
    const QString path = cwd.filePath("data.txt");
    for (const mode_t mode : {mode_t(0444), mode_t(0000)}) {
        QVERIFY(writeBytes(path, "old"));
        QVERIFY(setMode(path, mode));
        const Status status = platform::replaceFileContents("data.txt", "new");
        QVERIFY(!status.ok()); // root as well
        QVERIFY2(status.reason().contains(QStringLiteral("読み取り専用")),
                 qPrintable(status.reason()));
        QVERIFY(setMode(path, 0600));
        QCOMPARE(readBytes(path), QByteArray("old"));
        QCOMPARE(modeOf(path), mode_t(0600));
    }
}

void FileSavingTest::fullDiskLeavesThePreviousFileWhole_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("small write") << 100;
    QTest::newRow("large write that fails part way") << (1 << 20);
}

void FileSavingTest::fullDiskLeavesThePreviousFileWhole()
{
    QFETCH(int, size);
    TempCwd cwd;
    const QByteArray before("\"a\",\"b\",1,\"\",\"\",\"\",\" \"\r\n");
    QVERIFY(writeBytes(cwd.filePath("data.txt"), before));

    // SIGXFSZ as a process starts with it: its default action ends the process.
    const SignalDisposition defaultAction(SIGXFSZ, SIG_DFL);
    Status status = Status::success();
    {
        const FileSizeLimit limit(16);
        QVERIFY(limit.ok());
        status = platform::replaceFileContents("data.txt", QByteArray(size, 'x'));
    }
    QVERIFY(!status.ok());
    QVERIFY2(status.reason().contains(QStringLiteral("ディスクの空きが足りません")),
             qPrintable(status.reason()));
    QCOMPARE(readBytes(cwd.filePath("data.txt")), before);
    QCOMPARE(filesIn(cwd.path()), QStringList{"data.txt"});
}

void FileSavingTest::writesInPlaceWhenTheFolderIsNotWritable()
{
    TempCwd cwd;
    const QString target = cwd.filePath("data.txt");
    QVERIFY(writeBytes(target, "old"));
    QVERIFY(giveToUnprivileged(target));
    QVERIFY(giveToUnprivileged(cwd.path()));
    QVERIFY(setMode(target, 0640));
    const QStringList command = asUnprivileged({storeHelper(), "replace", target, "new"});
    if (command.isEmpty())
        QSKIP("root without setpriv");
    {
        const PermissionRestorer readOnlyFolder(cwd.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                                QFile::ReadOther | QFile::ExeOther);
        const Outcome saved = run(command);
        QVERIFY2(saved.exitCode == 0, qPrintable(saved.output));
    }
    QCOMPARE(readBytes(target), QByteArray("new"));
    QCOMPARE(modeOf(target), mode_t(0640));
    QCOMPARE(filesIn(cwd.path()), QStringList{"data.txt"});
}

void FileSavingTest::failedInPlaceWritePutsTheOldBytesBack()
{
    // A second name makes the save write in place, as an unwritable folder does.
    TempCwd cwd;
    const QString path = cwd.filePath("data.txt");
    const QByteArray before(40, 'o');
    QVERIFY(writeBytes(path, before));
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(cwd.filePath("second-name")).constData()),
             0);
    Status status = Status::success();
    {
        const FileSizeLimit limit(64);
        status = platform::replaceFileContents("data.txt", QByteArray(1000, 'n'));
    }
    QVERIFY(!status.ok());
    QVERIFY2(status.reason().contains(QStringLiteral("ディスクの空きが足りません")),
             qPrintable(status.reason()));
    QCOMPARE(readBytes(path), before);
    QCOMPARE(statOf(path).st_nlink, nlink_t(2));
}

void FileSavingTest::killedSavesLeaveNothingForLong()
{
    TempCwd cwd;
    const QByteArray oldBytes(3000, 'o');
    const QByteArray newBytes(5000, 'n');
    QVERIFY(writeBytes(cwd.filePath("data.txt"), oldBytes));
    QRandomGenerator random(7);
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            for (;;)
                (void)platform::replaceFileContents("data.txt", (round % 2) ? oldBytes : newBytes);
        }
        ::usleep(useconds_t(random.bounded(200, 3000)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        const std::optional<QByteArray> now = readBytes(cwd.filePath("data.txt"));
        QVERIFY2(now == oldBytes || now == newBytes, "data.txt torn by a kill");
        platform::removeSaveLeftovers("data.txt");
        QCOMPARE(filesIn(cwd.path()), QStringList{"data.txt"});
    }
}

void FileSavingTest::leftoversOfOthersAreNotTouched()
{
    TempCwd cwd;
    const QStringList ours{"data.txt.korrivel-tmp-a1B2c3", "data.txt.korrivel-tmp-ZZZZZZ"};
    const QStringList theirs{"data.txt.bak", "data.txt.korrivel-tmp-toolong",
                             "data.txt.korrivel-tmp-12345", "other.txt.korrivel-tmp-abcdef",
                             "data.txt.korrivel-tmp-ab.def"};
    QVERIFY(writeBytes(cwd.filePath("data.txt"), "x"));
    const QStringList everyone = ours + theirs;
    for (const QString &name : everyone)
        QVERIFY(writeBytes(cwd.filePath(name), "x"));
    QVERIFY(QDir(cwd.path()).mkdir("data.txt.korrivel-tmp-folder"));

    platform::removeSaveLeftovers("data.txt");
    QStringList expected = theirs + QStringList{"data.txt", "data.txt.korrivel-tmp-folder"};
    expected.sort();
    QCOMPARE(filesIn(cwd.path()), expected);
}

void FileSavingTest::aSecondRunStartingMidSaveLeavesItWhole()
{
    TempCwd cwd;
    const QString path = cwd.filePath("data.txt");
    QVERIFY(writeBytes(path, "old"));
    // The save is held once its temporary file is written and synced, before the rename.
    HeldSave save;
    if (!save.start(tracedReplace(
            {"-o", save.trace(), "-e", "trace=fsync", "-e", "inject=fsync:signal=SIGSTOP:when=1"},
            path, "new")))
        QSKIP("no strace");
    QTRY_VERIFY_WITH_TIMEOUT(save.held(), 30000);
    QCOMPARE(filesIn(cwd.path()).size(), 2);
    // What a second run does first, in the same folder.
    platform::removeSaveLeftovers(path);
    QCOMPARE(filesIn(cwd.path()).size(), 2);
    QVERIFY(save.resume());
    const Outcome saved = save.finish();
    QVERIFY2(saved.exitCode == 0, qPrintable(saved.output));
    QCOMPARE(readBytes(path), QByteArray("new"));
    QCOMPARE(filesIn(cwd.path()), QStringList{"data.txt"});
}

void FileSavingTest::failingToMakeTheTemporaryFileWritesNothing()
{
    TempCwd cwd;
    const QString path = cwd.filePath("data.txt");
    QVERIFY(writeBytes(path, "old"));
    // Which openat makes the temporary file is counted in a first run; a run whose count
    // came out otherwise (the C library's own opens vary) is tried again.
    Outcome outcome;
    bool hit = false;
    for (int attempt = 0; attempt < 5 && !hit; ++attempt) {
        const int making = callNumber("openat", "korrivel-tmp-", path, "new");
        if (making == 0)
            QSKIP("no strace, or the save made no temporary file");
        QVERIFY(writeBytes(path, "old")); // the counting run saved
        QTemporaryDir traceDir;
        const QString trace = traceDir.filePath("trace");
        outcome = run(tracedReplace({"-o", trace, "-e", "trace=openat", "-e",
                                     QStringLiteral("inject=openat:error=EIO:when=%1").arg(making)},
                                    path, "new"));
        const QList<QByteArray> lines = readBytes(trace).value_or(QByteArray()).split('\n');
        for (const QByteArray &line : lines)
            hit = hit || (line.contains("(INJECTED)") && line.contains("korrivel-tmp-"));
        if (!hit)
            QVERIFY(writeBytes(path, "old"));
    }
    QVERIFY2(hit, "the injected error never reached the temporary file's open");
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.output.contains(QStringLiteral("入出力エラー")), qPrintable(outcome.output));
    QCOMPARE(readBytes(path), QByteArray("old")); // not written in place either
    QCOMPARE(filesIn(cwd.path()), QStringList{"data.txt"});
}

void FileSavingTest::aFolderSwappedDuringASaveIsNotWrittenThrough()
{
    TempCwd cwd;
    const QString folder = cwd.filePath("a");
    const QString elsewhere = cwd.filePath("b");
    QVERIFY(QDir().mkdir(folder) && QDir().mkdir(elsewhere));
    const QString path = folder + "/data.txt";
    QVERIFY(writeBytes(path, "old") && writeBytes(elsewhere + "/data.txt", "elsewhere"));
    // The save is held once it has walked to the folder, just after the open before the one
    // that makes its temporary file there (counted in a first run).
    const int making = callNumber("openat", "korrivel-tmp-", path, "new");
    if (making < 2)
        QSKIP("no strace, or the save made no temporary file");
    QVERIFY(writeBytes(path, "old")); // the counting run saved
    HeldSave save;
    QVERIFY(save.start(
        tracedReplace({"-o", save.trace(), "-e", "trace=openat", "-e",
                       QStringLiteral("inject=openat:signal=SIGSTOP:when=%1").arg(making - 1)},
                      path, "new")));
    QTRY_VERIFY_WITH_TIMEOUT(save.held(), 30000);
    QVERIFY(!readBytes(save.trace()).value_or(QByteArray()).contains("korrivel-tmp-"));
    // Meanwhile the folder moves away and a link to another one takes its name.
    const QString moved = cwd.filePath("a-moved");
    QCOMPARE(::rename(QFile::encodeName(folder).constData(), QFile::encodeName(moved).constData()),
             0);
    QVERIFY(QFile::link(elsewhere, folder));
    QVERIFY(save.resume());
    const Outcome saved = save.finish();
    QVERIFY2(saved.exitCode == 0, qPrintable(saved.output));
    // Written through the folder it walked to, by its descriptor.
    QCOMPARE(readBytes(moved + "/data.txt"), QByteArray("new"));
    QCOMPARE(readBytes(elsewhere + "/data.txt"), QByteArray("elsewhere"));
    QCOMPARE(filesIn(elsewhere), QStringList{"data.txt"});
}

void FileSavingTest::failedSyncOfTheTemporaryFileReplacesNothing()
{
    // The new bytes may not be on the disk: renamed over data.txt, a crash then could leave
    // it empty, where the old file was whole.
    TempCwd cwd;
    const QString path = cwd.filePath("data.txt");
    QVERIFY(writeBytes(path, "old"));
    QTemporaryDir traceDir;
    const QString trace = traceDir.filePath("trace");
    // The first fsync is the temporary file's (-y names the file of each descriptor).
    const Outcome outcome = run(tracedReplace(
        {"-y", "-o", trace, "-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=1"}, path,
        "new"));
    if (outcome.exitCode < 0)
        QSKIP("no strace");
    const QByteArray traced = readBytes(trace).value_or(QByteArray());
    const qsizetype injected = traced.indexOf("(INJECTED)");
    QVERIFY2(injected >= 0, traced.constData());
    const qsizetype line = traced.lastIndexOf('\n', injected) + 1;
    QVERIFY2(traced.mid(line, injected - line).contains("korrivel-tmp-"), traced.constData());
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.output.contains(QStringLiteral("入出力エラー")), qPrintable(outcome.output));
    QCOMPARE(readBytes(path), QByteArray("old"));
    QCOMPARE(filesIn(cwd.path()), QStringList{"data.txt"});
}

void FileSavingTest::fileSwappedDuringAnInPlaceSaveIsNotWritten_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("swapped for a link to another file") << true;
    QTest::newRow("swapped for another regular file") << false;
}

void FileSavingTest::fileSwappedDuringAnInPlaceSaveIsNotWritten()
{
    QFETCH(bool, link);
    TempCwd cwd;
    const QString path = cwd.filePath("notes.txt");
    const QString precious = cwd.filePath("precious");
    QVERIFY(writeBytes(path, "old") && writeBytes(precious, "precious"));
    // A second name makes the save write in place.
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(cwd.filePath("second-name")).constData()),
             0);
    // The save is held just before it opens the file, after it looked at it.
    const QString opening = QStringLiteral("notes.txt\", O_RDWR");
    const QStringList stop = stopJustBefore(opening, path, "new");
    if (stop.isEmpty())
        QSKIP("no strace, or the save never opened the file to write in place");
    QVERIFY(writeBytes(path, "old")); // the counting run saved
    HeldSave save;
    QVERIFY(save.start(
        tracedReplace(QStringList{"-o", save.trace()} + onPath(path) + stop, path, "new")));
    QTRY_VERIFY_WITH_TIMEOUT(save.held(), 30000);
    QVERIFY(
        !QString::fromLocal8Bit(readBytes(save.trace()).value_or(QByteArray())).contains(opening));
    const QString swap = cwd.filePath("swap");
    if (link)
        QCOMPARE(
            ::symlink(QFile::encodeName(precious).constData(), QFile::encodeName(swap).constData()),
            0);
    else
        QVERIFY(writeBytes(swap, "another file"));
    QCOMPARE(::rename(QFile::encodeName(swap).constData(), QFile::encodeName(path).constData()), 0);
    QVERIFY(save.resume());
    const Outcome saved = save.finish();
    QCOMPARE(saved.exitCode, 1);
    QVERIFY2(saved.output.contains(QStringLiteral("置き換えられました")), qPrintable(saved.output));
    QVERIFY2(!saved.output.contains(QStringLiteral("data.txt")), qPrintable(saved.output));
    QCOMPARE(readBytes(precious), QByteArray("precious"));
    if (!link)
        QCOMPARE(readBytes(path), QByteArray("another file"));
}

void FileSavingTest::anInPlaceSaveKilledAtAnyCallLeavesTheOldOrTheNewRecord_data()
{
    QTest::addColumn<QByteArray>("oldRecord");
    QTest::addColumn<QByteArray>("newRecord");
    const QByteArray longer = "\"w.log\",\"ed\",1,\"a\",\"b\",\"the third text, long\",\" \"\r\n";
    const QByteArray shorter = "\"w.log\",\"ed\",1,\"a\",\"b\",\"short\",\" \"\r\n";
    QTest::newRow("a shorter record over a longer one") << longer << shorter;
    QTest::newRow("a longer record over a shorter one") << shorter << longer;
}

void FileSavingTest::anInPlaceSaveKilledAtAnyCallLeavesTheOldOrTheNewRecord()
{
    QFETCH(QByteArray, oldRecord);
    QFETCH(QByteArray, newRecord);
    TempCwd cwd;
    const QString path = cwd.filePath("data.txt");
    QVERIFY(writeBytes(path, oldRecord));
    // A second name makes the save write in place.
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(cwd.filePath("second-name")).constData()),
             0);
    // Every call on the file or its folder from the open that writes in place on, counted by
    // a first run.
    QTemporaryDir traceDir;
    const QString log = traceDir.filePath("trace");
    if (run(tracedReplace(QStringList{"-o", log} + onPath(path), path, newRecord.constData()))
            .exitCode < 0)
        QSKIP("no strace");
    QList<QPair<QString, int>> calls;
    QHash<QString, int> counted;
    bool writing = false;
    const QList<QByteArray> lines = readBytes(log).value_or(QByteArray()).split('\n');
    for (const QByteArray &line : lines) {
        const QString traced = QString::fromLocal8Bit(line);
        const qsizetype open = traced.indexOf(u'(');
        if (open <= 0 || traced.startsWith(QStringLiteral("---")))
            continue;
        const QString name = traced.left(open);
        ++counted[name];
        writing = writing || traced.contains(QStringLiteral("\"data.txt\", O_RDWR"));
        if (writing)
            calls.append({name, counted[name]});
    }
    QVERIFY2(calls.size() > 3, "the save never wrote in place");
    QCOMPARE(readBytes(path), newRecord);

    const StoredSettings expected = parseSettings(newRecord);
    for (const auto &[name, when] : calls) {
        QVERIFY(writeBytes(path, oldRecord));
        const QString at = QStringLiteral("%1 #%2").arg(name).arg(when);
        const Outcome killed = run(tracedReplace(
            QStringList{"-o", "/dev/null", "-e",
                        QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(name).arg(when)} +
                onPath(path),
            path, newRecord.constData()));
        QVERIFY2(killed.exitCode != 0, qPrintable(at + ": not killed"));
        const QByteArray now = readBytes(path).value_or(QByteArray());
        if (now == oldRecord || now == newRecord)
            continue;
        // The new record padded to the old length, which reads back as the new record alone.
        QVERIFY2(now.startsWith(newRecord) &&
                     now.mid(newRecord.size()) == QByteArray(now.size() - newRecord.size(), ' '),
                 qPrintable(at + ": torn: " + QString::fromLatin1(now)));
        QVERIFY2(parseSettings(now) == expected, qPrintable(at));
    }
}

void FileSavingTest::doubleFaultsInPlaceSayWhatIsTrue_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QByteArray>("holds");
    QTest::newRow("the write and putting the old bytes back both fail")
        << "pwrite64"
        << "壊れているかもしれません" << QByteArray();
    QTest::newRow("close fails after a good fsync")
        << "close"
        << "新しい内容は書き込まれたかもしれません" << QByteArray("new");
}

void FileSavingTest::doubleFaultsInPlaceSayWhatIsTrue()
{
    QFETCH(QString, fault);
    QFETCH(QString, said);
    QFETCH(QByteArray, holds);
    TempCwd cwd;
    const QString path = cwd.filePath("notes.txt");
    QVERIFY(writeBytes(path, "old"));
    // A second name makes the save write in place.
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(cwd.filePath("second-name")).constData()),
             0);
    // Only the calls on the file: the close of what was written in place, or every write to it.
    QString when;
    if (fault == "close") {
        const int close = closeOfTheWriteInPlace(path, "new");
        if (close == 0)
            QSKIP("no strace, or the save never wrote in place");
        QVERIFY(writeBytes(path, "old")); // the counting run saved
        when = QStringLiteral(":when=%1").arg(close);
    }
    const Outcome outcome =
        run(tracedReplace(QStringList{"-o", "/dev/null", "-e", "trace=" + fault, "-e",
                                      QStringLiteral("inject=%1:error=EIO%2").arg(fault, when)} +
                              onPath(path),
                          path, "new"));
    if (outcome.exitCode < 0)
        QSKIP("no strace");
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.output.contains(said), qPrintable(outcome.output));
    // The caller names the file; a save of notes.txt speaks of no other.
    QVERIFY2(!outcome.output.contains(QStringLiteral("data.txt")), qPrintable(outcome.output));
    if (!holds.isNull())
        QCOMPARE(readBytes(path), holds);
}

void FileSavingTest::aLongFileIsNeverReadToBeWrittenInPlace()
{
    TempCwd cwd;
    // A record, then 3 GiB of nothing (sparse), with a second name: the save would write it
    // in place, keeping every old byte to put back.
    const QString path = cwd.filePath("notes.txt");
    const QByteArray record = "\"w.log\",\"ed\",1,\"\",\"\",\"\",\" \"\r\n";
    QVERIFY(writeBytes(path, record));
    QCOMPARE(::truncate(QFile::encodeName(path).constData(), off_t(3) << 30), 0);
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(cwd.filePath("second-name")).constData()),
             0);
    QStringList save{storeHelper(), "replace", path, "new"};
    // With memory for far less than the file (the sanitizer needs its own address space).
    if (!kAddressSanitizer)
        save = QStringList{"prlimit", "--data=268435456"} + save;
    const Outcome outcome = run(save);
    QCOMPARE(outcome.exitCode, 1); // neither a crash nor a save
    QVERIFY2(outcome.output.contains(QStringLiteral("バイトを超えていて")),
             qPrintable(outcome.output));
    QVERIFY2(!outcome.output.contains(QStringLiteral("data.txt")), qPrintable(outcome.output));
    QCOMPARE(statOf(path).st_size, off_t(3) << 30);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(record.size()), record);
}

QTEST_GUILESS_MAIN(FileSavingTest)
#include "tst_file_saving.moc"
