// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The folders the program keeps its settings in: the XDG rules that name the config folder, and
// the folders made on the way to it. Entering it only through folders no other user may change
// is in tst_folders_root.
#include "platform/folders.h"
#include "test_support.h"

#include <QTest>
#include <pwd.h>
#include <sys/stat.h>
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
    void missingFoldersAreMadeForTheUserAlone_data();
    void missingFoldersAreMadeForTheUserAlone();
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

void FoldersTest::missingFoldersAreMadeForTheUserAlone_data()
{
    QTest::addColumn<int>("umask");
    QTest::newRow("umask 022") << 022;
    QTest::newRow("umask 000") << 0;
}

void FoldersTest::missingFoldersAreMadeForTheUserAlone()
{
    // README: --config-folder makes a missing folder with mode 0700, whatever the umask lets
    // through: data.txt names the editor the program starts.
    QFETCH(int, umask);
    const TempCwd cwd;
    const QString configHome = cwd.filePath("config"); // missing, as korrivel in it
    const Environment xdg("XDG_CONFIG_HOME", QFile::encodeName(configHome));
    const mode_t previousMask = ::umask(mode_t(umask));
    const Status entered = platform::enterConfigFolder();
    ::umask(previousMask);
    const QString inside = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    QVERIFY2(entered.ok(), qPrintable(entered.reason()));
    QCOMPARE(inside, configHome + "/korrivel");
    for (const QString &made : {configHome, configHome + "/korrivel"}) {
        struct stat info = {};
        QCOMPARE(::lstat(QFile::encodeName(made).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
    }
}

QTEST_GUILESS_MAIN(FoldersTest)
#include "tst_folders.moc"
