#pragma once

// Fixtures shared by the tests: a fresh current folder, a settable clock, and data.txt bytes.

#include "monitor/monitor_state.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "settings/settings.h"
#include "settings/settings_format.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace korrivel::testing {

// Makes a fresh temporary folder the current one for the life of the object, and empties the
// program's two shared records.
class TempCwd
{
public:
    TempCwd() : m_previous(QDir::currentPath())
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir::setCurrent(m_dir.path()));
        Settings = {};
        MonitorState = {};
    }
    ~TempCwd() { QDir::setCurrent(m_previous); }
    TempCwd(const TempCwd &) = delete;
    TempCwd &operator=(const TempCwd &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};

class FakeClock final : public platform::Clock
{
public:
    QTime currentTime() const override { return now; }
    QTime now{9, 5};
};

inline QByteArray cp932(const QString &text)
{
    QByteArray bytes;
    if (!platform::encodeCp932(text, &bytes))
        qFatal("test text not representable in code page 932");
    return bytes;
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Writes data.txt in the current folder as the program itself would.
inline bool writeDataTxt(const SettingsRecord &record)
{
    QByteArray bytes;
    return formatSettings(record, &bytes).ok() &&
           writeBytes(QString::fromLatin1(kSettingsFileName), bytes);
}

} // namespace korrivel::testing

namespace korrivel {

// Lets QCOMPARE print both records when they differ.
inline char *toString(const SettingsRecord &r)
{
    const QString text =
        QStringLiteral("{CheckFile=[%1] Editor=[%2] Interval=%3 Text1=[%4] Text2=[%5] Text3=[%6] "
                       "Separator=[%7] EditorCommand=[%8]}")
            .arg(r.CheckFile, r.Editor, QString::number(r.IntervalMinutes), r.DisplayText1,
                 r.DisplayText2, r.DisplayText3, r.Separator, r.EditorCommand);
    return qstrdup(text.toUtf8().constData());
}

} // namespace korrivel
