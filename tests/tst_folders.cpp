// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The folders the program keeps its settings in: the XDG rules that name the config folder,
// and entering it only through folders no other user may change. Other users are run through
// setpriv, so some cases need root.
#include "platform/folders.h"
#include "shared_machine.h"
#include "test_support.h"

#include <QTest>
#include <pwd.h>
#include <unistd.h>

using namespace korrivel;
using namespace korrivel::testing;

namespace {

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

class FoldersTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetSharedRecords(); } // each case starts as a new run
    void configFolderByTheXdgRules_data();
    void configFolderByTheXdgRules();
    void configFolderIsEnteredOnlyThroughSafeFolders_data();
    void configFolderIsEnteredOnlyThroughSafeFolders();
};

void FoldersTest::configFolderByTheXdgRules_data()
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

void FoldersTest::configFolderByTheXdgRules()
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

void FoldersTest::configFolderIsEnteredOnlyThroughSafeFolders_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("said"); // empty: entered
    QTest::newRow("the user's own folders") << "own"
                                            << "";
    QTest::newRow("a folder on the way that a shared group may write")
        << "group writable"
        << "グループ nogroup のユーザー（モード 0775）も書き込めます";
    QTest::newRow("another user's folder put in place of korrivel")
        << "other's"
        << "korrivel に入りません: 持ち主がほかのユーザー（nobody）";
    QTest::newRow("a link on the way") << "link"
                                       << "シンボリックリンクです";
}

void FoldersTest::configFolderIsEnteredOnlyThroughSafeFolders()
{
    QFETCH(QString, scenario);
    QFETCH(QString, said);
    if (!runningAsRoot())
        QSKIP("needs root to act as two users");
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    const QString config = machine.home + "/.config";
    QVERIFY(QDir().mkdir(config) && own(config, kVictim, kVictim) && chmodTo(config, 0700));
    QString configHome = config;
    if (scenario == "group writable") {
        QVERIFY(own(config, kVictim, kOther) && chmodTo(config, 0775));
    } else if (scenario == "other's") {
        const QString theirs = config + "/korrivel";
        QVERIFY(QDir().mkdir(theirs) && own(theirs, kOther, kOther) && chmodTo(theirs, 0755));
    } else if (scenario == "link") {
        configHome = machine.home + "/config-link";
        QVERIFY(symlinkAs(config, configHome, kVictim));
    }
    const Outcome outcome = run(
        asUser(kVictim, {"env", "XDG_CONFIG_HOME=" + configHome, storeHelper(), "enter-config"}));
    if (said.isEmpty()) {
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.output));
        QVERIFY2(outcome.output.contains("folder: " + config + "/korrivel"),
                 qPrintable(outcome.output));
        QVERIFY(QFileInfo(config + "/korrivel").isDir());
    } else {
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(outcome.output.contains(said), qPrintable(outcome.output));
    }
}

QTEST_GUILESS_MAIN(FoldersTest)
#include "tst_folders.moc"
