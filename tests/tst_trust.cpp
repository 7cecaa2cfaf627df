// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Folders shared with other users: which data.txt may choose a program to run, and which links
// a save follows. Real files and real users: the other users are run through setpriv, so most
// cases need root.
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/trust.h"
#include "test_support.h"

#include <QTest>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korrivel;
using namespace korrivel::testing;

namespace {

constexpr uid_t kOther = 65534;  // nobody: another user, who plants files
constexpr uid_t kVictim = 65533; // the user who runs the program, when the test is root

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool own(const QString &path, uid_t uid, gid_t gid)
{
    return ::lchown(encoded(path).constData(), uid, gid) == 0;
}

bool chmodTo(const QString &path, mode_t mode)
{
    return ::chmod(encoded(path).constData(), mode) == 0;
}

QStringList asUser(uid_t uid, const QStringList &program)
{
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(uid),
                       QStringLiteral("--regid=%1").arg(uid), QStringLiteral("--clear-groups")} +
           program;
}

// Whether gid is root's private group, as the account data says.
bool rootHasPrivateGroup()
{
    const group *g = ::getgrgid(0);
    return g && qstrcmp(g->gr_name, "root") == 0 && !g->gr_mem[0];
}

// Sets an environment variable for its life.
class Environment
{
public:
    Environment(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~Environment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

class TrustTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetSharedRecords(); } // each case starts as a new run
    void whoseFileMayChooseAProgram_data();
    void whoseFileMayChooseAProgram();
    void anotherUsersFileForAnUnprivilegedUser();
    void plantedLinkInAStickyFolderIsNotFollowed_data();
    void plantedLinkInAStickyFolderIsNotFollowed();
    void anotherUsersFileBecomesTheUsersOwnOrIsRefused();
    void configFolderByTheXdgRules_data();
    void configFolderByTheXdgRules();
};

void TrustTest::whoseFileMayChooseAProgram_data()
{
    QTest::addColumn<bool>("othersFile");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("group"); // -1: the user's own primary group
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<QString>("refusal"); // empty: trusted
    QTest::newRow("the user's own, 0644") << false << 0644 << -1 << 0700 << "";
    QTest::newRow("the user's own in a sticky folder all may write")
        << false << 0644 << -1 << 01777 << "";
    QTest::newRow("another user's")
        << true << 0644 << -1 << 0700 << "持ち主がほかのユーザー（nobody）";
    QTest::newRow("others may write it")
        << false << 0666 << -1 << 0700 << "ほかのユーザーも書き換えられます（モード 0666）";
    QTest::newRow("a shared group may write it")
        << false << 0664 << 65534 << 0700 << "グループのほかのユーザーも書き換えられます";
    QTest::newRow("in a folder others may write, not sticky")
        << false << 0644 << -1 << 0777 << "ほかのユーザーがファイルを置き換えられます";
    QTest::newRow("the user's private group may write it") << false << 0664 << 0 << 0700 << "";
}

void TrustTest::whoseFileMayChooseAProgram()
{
    QFETCH(bool, othersFile);
    QFETCH(int, mode);
    QFETCH(int, group);
    QFETCH(int, folderMode);
    QFETCH(QString, refusal);
    if (!runningAsRoot() && (othersFile || group >= 0))
        QSKIP("needs root to give files away");
    if (group == 0 && !rootHasPrivateGroup())
        QSKIP("root has no private group here");
    TempCwd cwd;
    const QString folder = cwd.filePath("shared");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + "/data.txt";
    QVERIFY(writeBytes(path, "\"a\",\"b\",1,\"\",\"\",\"\",\" \"\r\n"));
    if (othersFile)
        QVERIFY(own(path, kOther, kOther));
    if (group >= 0)
        QVERIFY(own(path, ::geteuid(), gid_t(group)));
    QVERIFY(chmodTo(path, mode_t(mode)));
    QVERIFY(chmodTo(folder, mode_t(folderMode)));

    const Status trusted = platform::mayChooseProgramsToRun(path);
    QVERIFY(chmodTo(folder, 0700));
    if (refusal.isEmpty()) {
        QVERIFY2(trusted.ok(), qPrintable(trusted.reason()));
    } else {
        QVERIFY(!trusted.ok());
        QVERIFY2(trusted.reason().contains(refusal), qPrintable(trusted.reason()));
    }
    QVERIFY(platform::mayChooseProgramsToRun(cwd.filePath("missing.txt")).ok());
}

void TrustTest::anotherUsersFileForAnUnprivilegedUser()
{
    if (!runningAsRoot())
        QSKIP("needs root to act as two users");
    TempCwd cwd;
    QVERIFY(chmodTo(cwd.path(), 01777)); // like /tmp
    const QString path = cwd.filePath("data.txt");
    QVERIFY(writeBytes(path, "\"a\",\"b\",1,\"\",\"\",\"\",\" \"\r\n"));
    QVERIFY(own(path, kOther, kOther));
    Outcome outcome = run(asUser(kVictim, {STORE_HELPER, "trust", path}));
    QVERIFY2(outcome.output.contains(QStringLiteral("持ち主がほかのユーザー（nobody）")),
             qPrintable(outcome.output));
    // Its owner trusts it: the same file, the same folder.
    outcome = run(asUser(kOther, {STORE_HELPER, "trust", path}));
    QCOMPARE(outcome.output.trimmed(), QStringLiteral("trust: ok"));
    QVERIFY(chmodTo(cwd.path(), 0700));
}

void TrustTest::plantedLinkInAStickyFolderIsNotFollowed_data()
{
    QTest::addColumn<uid_t>("linkOwner");
    QTest::addColumn<bool>("followed");
    QTest::newRow("planted by another user") << kOther << false;
    QTest::newRow("the user's own link") << kVictim << true;
}

void TrustTest::plantedLinkInAStickyFolderIsNotFollowed()
{
    QFETCH(uid_t, linkOwner);
    QFETCH(bool, followed);
    if (!runningAsRoot())
        QSKIP("needs root to act as two users");
    TempCwd cwd;
    QVERIFY(chmodTo(cwd.path(), 0755));
    // The victim's own file elsewhere, and a sticky folder all may write, like /tmp.
    const QString home = cwd.filePath("home");
    const QString shared = cwd.filePath("tmp");
    QVERIFY(QDir().mkdir(home) && QDir().mkdir(shared));
    const QString bashrc = home + "/.bashrc";
    QVERIFY(writeBytes(bashrc, "alias ll='ls -l'\n"));
    QVERIFY(own(home, kVictim, kVictim) && own(bashrc, kVictim, kVictim));
    QVERIFY(chmodTo(shared, 01777));
    const QString link = shared + "/data.txt";
    QCOMPARE(::symlink(encoded(bashrc).constData(), encoded(link).constData()), 0);
    QVERIFY(own(link, linkOwner, linkOwner));

    const Outcome outcome = run(asUser(kVictim, {STORE_HELPER, "replace", link, "settings"}));
    if (followed) {
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.output));
        QCOMPARE(readBytes(bashrc), QByteArray("settings"));
    } else {
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(outcome.output.contains(QStringLiteral("ほかのユーザー（nobody）")),
                 qPrintable(outcome.output));
        QCOMPARE(readBytes(bashrc), QByteArray("alias ll='ls -l'\n"));
    }
    QVERIFY(chmodTo(shared, 0755));
}

void TrustTest::anotherUsersFileBecomesTheUsersOwnOrIsRefused()
{
    if (!runningAsRoot())
        QSKIP("needs root to act as two users");
    TempCwd cwd;
    QVERIFY(chmodTo(cwd.path(), 01777));
    const QString path = cwd.filePath("data.txt");
    QVERIFY(writeBytes(path, "theirs"));
    QVERIFY(own(path, kOther, kOther));
    QVERIFY(chmodTo(path, 0666));
    // A sticky folder: the victim may not rename over another's file, nor write it in place.
    Outcome outcome = run(asUser(kVictim, {STORE_HELPER, "replace", path, "mine"}));
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.output.contains(QStringLiteral("持ち主がほかのユーザー（nobody）")),
             qPrintable(outcome.output));
    QCOMPARE(readBytes(path), QByteArray("theirs"));

    // A folder the victim may write: the save replaces it with a file of the victim's own.
    QVERIFY(chmodTo(cwd.path(), 0777));
    outcome = run(asUser(kVictim, {STORE_HELPER, "replace", path, "mine"}));
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.output));
    QCOMPARE(readBytes(path), QByteArray("mine"));
    struct stat info
    {
    };
    QCOMPARE(::stat(encoded(path).constData(), &info), 0);
    QCOMPARE(info.st_uid, kVictim);
    QVERIFY(chmodTo(cwd.path(), 0700));
}

void TrustTest::configFolderByTheXdgRules_data()
{
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("expected"); // "~" is the account's home from the password file
    QTest::newRow("absolute XDG_CONFIG_HOME")
        << QByteArray("/srv/cfg") << QByteArray("/home/u") << "/srv/cfg/korrivel";
    QTest::newRow("relative XDG_CONFIG_HOME is ignored")
        << QByteArray("rel/cfg") << QByteArray("/home/u") << "/home/u/.config/korrivel";
    QTest::newRow("unset") << QByteArray() << QByteArray("/home/u") << "/home/u/.config/korrivel";
    QTest::newRow("HOME empty: the account's home")
        << QByteArray() << QByteArray("") << "~/.config/korrivel";
    QTest::newRow("HOME unset: the account's home")
        << QByteArray() << QByteArray() << "~/.config/korrivel";
}

void TrustTest::configFolderByTheXdgRules()
{
    QFETCH(QByteArray, configHome);
    QFETCH(QByteArray, home);
    QFETCH(QString, expected);
    const passwd *account = ::getpwuid(::getuid());
    QVERIFY(account);
    expected.replace(u'~', QDir::cleanPath(QFile::decodeName(account->pw_dir)));
    const Environment xdg("XDG_CONFIG_HOME", configHome);
    const Environment homeVariable("HOME", home);
    QCOMPARE(platform::configFolder(), QDir::cleanPath(expected));
}

QTEST_GUILESS_MAIN(TrustTest)
#include "tst_trust.moc"
