// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/launcher.h"

#include <QFile>
#include <QObject>
#include <QProcess>
#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korrivel::platform {
namespace {

// A word of the command line: where it starts and ends. Its text, the characters less the
// grouping quotes, is made only for the words that need it.
struct Word
{
    qsizetype begin{};
    qsizetype end{}; // one past its last character
};

struct Split
{
    std::vector<Word> words;
    bool endsInSpace = true; // nothing, or white space outside quotes, after the last word
    bool openQuote = false;  // a quote that nothing closes
};

Split splitWords(QStringView line)
{
    Split split;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (!quoted && c.isSpace()) {
            inWord = false;
            continue;
        }
        if (!inWord) {
            split.words.push_back(Word{i, i});
            inWord = true;
        }
        if (c == u'"')
            quoted = !quoted;
        split.words.back().end = i + 1;
    }
    split.endsInSpace = !inWord;
    split.openQuote = quoted;
    return split;
}

// The characters from begin to end, less the grouping quotes.
QString textOf(QStringView line, qsizetype begin, qsizetype end)
{
    QString text = line.sliced(begin, end - begin).toString();
    text.remove(u'"');
    return text;
}

// Whether path, as this process resolves it now, is a regular file it may execute.
bool isExecutableFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status = {};
    return ::stat(name.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::faccessat(AT_FDCWD, name.constData(), X_OK, AT_EACCESS) == 0;
}

// The program that candidate names, as it is to be started, or empty. A path is kept as
// written: one relative to the current folder stays so, and the editor, which inherits that
// folder, resolves it against the same folder this check did, whatever its name leads to by
// then. A bare name is looked up on PATH the same way, an entry relative to the current folder
// kept relative; empty entries are skipped, so the current folder is never searched unasked.
QString executableFor(const QString &candidate)
{
    if (candidate.isEmpty())
        return {};
    if (candidate.contains(u'/'))
        return isExecutableFile(candidate) ? candidate : QString();
    const QStringList folders = QFile::decodeName(qgetenv("PATH")).split(u':', Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        QString path = folder.endsWith(u'/') ? folder + candidate : folder + u'/' + candidate;
        if (isExecutableFile(path))
            return path;
    }
    return {};
}

// Every descriptor above the standard three is marked to close when a program starts, so
// that the editor gets none of this program's files, sockets and pipes, nor any that the
// program was itself given. Done in this process: Qt 6.4 runs no code of ours in the new one
// it starts detached, and with Qt 6.8's own CloseFileDescriptors a detached start of an
// editor whose interpreter is missing reports success. Nothing here needs a descriptor of its own
// to reach a program it starts (QProcess gives a child its standard three by dup2, which clears the
// mark).
void markDescriptorsCloseOnExec()
{
    constexpr unsigned kCloseRangeCloexec = 1U << 2; // CLOSE_RANGE_CLOEXEC, Linux 5.11
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3U, ~0U, kCloseRangeCloexec) == 0)
        return;
#endif
    rlimit limit{};
    const rlim_t top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                           ? limit.rlim_cur
                           : rlim_t(1) << 20;
    for (int fd = 3; rlim_t(fd) < std::min<rlim_t>(top, INT_MAX); ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

} // namespace

Status planLaunch(const QString &commandLine, const QString &editor, const QString &fileName,
                  LaunchPlan *plan)
{
    *plan = {};
    if (editor.trimmed().isEmpty())
        return Status::failure(QStringLiteral("エディタが設定されていません。"));
    // An argument cannot hold NUL: the program would get a shorter text than the one shown.
    if (commandLine.contains(QChar(u'\0')))
        return Status::failure(QStringLiteral("コマンドに NUL 文字（コード 0）が含まれています。"));

    const bool endsWithFile = !fileName.isEmpty() && commandLine.endsWith(fileName);
    const QString head = endsWithFile ? commandLine.chopped(fileName.size()) : commandLine;
    Split split = splitWords(head);
    if (split.openQuote)
        return Status::failure(QStringLiteral(
            "エディタの指定の引用符「\"」が閉じていません（引用符は対にしてください）。"));

    // Words that hold part of the file name never name the program: the watched file is
    // opened, not run. Glued to the word before it (as in "-" + file), the file ends that word.
    const bool fileGlued = endsWithFile && !split.endsInSpace;
    const qsizetype programWords = qsizetype(split.words.size()) - (fileGlued ? 1 : 0);
    if (programWords <= 0)
        return Status::failure(
            QStringLiteral("エディタとファイル名の間に空白がないため、プログラムを決められません"
                           "（区切りが空白で始まっていません）。"));

    // A quoted program is taken whole, never cut short nor run on into the next words.
    const Word &first = split.words.front();
    const bool quoted = head.sliced(first.begin, first.end - first.begin).contains(u'"');
    const qsizetype runs = quoted ? 1 : programWords;

    // Unquoted, every run of leading words that names a program is found, not just the
    // shortest: with two, a name planted in a folder of the path (Text beside Text Editor)
    // would choose what runs, so the command is refused and the user asked to quote it.
    // No program path is longer than PATH_MAX, and no file name longer than NAME_MAX, so
    // longer runs need no look-up; this keeps planning linear in the length of the text.
    QString program;
    qsizetype programRun = 0;
    for (qsizetype count = 1; count <= runs; ++count) {
        const Word &last = split.words[size_t(count - 1)];
        if (last.end - first.begin > PATH_MAX)
            break;
        const QString candidate = textOf(head, first.begin, last.end);
        if (candidate.size() - candidate.lastIndexOf(u'/') - 1 > NAME_MAX)
            continue;
        const QString named = executableFor(candidate);
        if (named.isEmpty())
            continue;
        if (!program.isEmpty())
            return Status::failure(
                QStringLiteral("エディタの指定は、空白で区切るところによって二つのプログラム"
                               "「%1」と「%2」のどちらとも読めるため、どちらも実行しません。"
                               "実行するプログラムのパスを二重引用符「\"」で囲んでください。")
                    .arg(program, named));
        program = named;
        programRun = count;
    }
    if (program.isEmpty())
        return Status::failure(
            QStringLiteral("エディタの指定にあるプログラム「%1」が見つからないか、実行できません。")
                .arg(textOf(head, first.begin, first.end)));

    plan->program = program;
    for (size_t i = size_t(programRun); i < split.words.size(); ++i)
        plan->arguments.append(textOf(head, split.words[i].begin, split.words[i].end));
    if (fileGlued)
        plan->arguments.last().append(fileName);
    else if (endsWithFile)
        plan->arguments.append(fileName);
    return Status::success();
}

Status checkCommandSize(const QString &commandLine)
{
    const bool tooLong = commandLine.size() > kMostCommandCharacters;
    const qsizetype words = tooLong ? 0 : qsizetype(splitWords(commandLine).words.size());
    if (!tooLong && words <= kMostCommandArguments + 1)
        return Status::success();
    return Status::failure(
        QStringLiteral("エディタのコマンドが長すぎます（%1）。表示して確かめられる長さ、"
                       "%2 文字、引数 %3 個までにしてください。")
            .arg(tooLong ? QStringLiteral("%1 文字").arg(commandLine.size())
                         : QStringLiteral("引数 %1 個").arg(words - 1))
            .arg(kMostCommandCharacters)
            .arg(kMostCommandArguments));
}

QString describePlan(const LaunchPlan &plan)
{
    // Every character shown takes from one budget, the escapes' included, so that the text to
    // lay out stays small however long the command.
    qsizetype budget = kMostCharactersShown;
    const auto shown = [&budget](const QString &text) {
        QString out;
        qsizetype taken = 0;               // code points of text shown
        const auto points = text.toUcs4(); // QList<uint> in Qt 6.4
        for (const char32_t c : points) {
            const bool visible = c == U' ' || (QChar::isPrint(c) && !QChar::isSpace(c) &&
                                               QChar::category(c) != QChar::Other_Format);
            const QString character =
                visible ? QString::fromUcs4(&c, 1)
                        : QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
            if (character.size() > budget)
                break;
            budget -= character.size();
            out += character;
            ++taken;
        }
        if (taken == points.size())
            return QStringLiteral("「%1」").arg(out);
        return QStringLiteral("「%1…」（%2 文字のうち最初の %3 文字）")
            .arg(out)
            .arg(points.size())
            .arg(taken);
    };
    QStringList lines{QStringLiteral("プログラム: %1").arg(shown(plan.program))};
    qsizetype count = 0;
    for (; count < plan.arguments.size() && count < kMostArgumentsShown && budget > 0; ++count)
        lines.append(
            QStringLiteral("引数 %1: %2").arg(count + 1).arg(shown(plan.arguments[count])));
    if (count < plan.arguments.size())
        lines.append(QStringLiteral("（ほかに引数が %1 個あります。ここには表示していません）")
                         .arg(plan.arguments.size() - count));
    return lines.join(QLatin1Char('\n'));
}

Status launchDetached(const LaunchPlan &plan)
{
    QProcess process;
    process.setProgram(plan.program);
    process.setArguments(plan.arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    markDescriptorsCloseOnExec();
    if (!process.startDetached())
        return Status::failure(QStringLiteral("プログラム「%1」を起動できませんでした（%2）。")
                                   .arg(plan.program, process.errorString()));
    return Status::success();
}

Status planAndLaunch(const LaunchRequest &request)
{
    LaunchPlan plan;
    if (Status planned = planLaunch(request.commandLine, request.editor, request.fileName, &plan);
        !planned)
        return planned;
    return launchDetached(plan);
}

namespace {

// What a launching thread shares with the launcher that started it. The launcher can go while
// the thread still waits on a share; the thread then finds no receiver and its answer is
// dropped.
struct Channel
{
    std::mutex mutex;
    QObject *receiver = nullptr; // lives on the asking thread; null once the launcher is gone
};

class ThreadedLauncher final : public Launcher
{
public:
    explicit ThreadedLauncher(LaunchWork work)
        : m_work(std::move(work)), m_channel(std::make_shared<Channel>())
    {
        m_channel->receiver = &m_receiver;
    }
    ~ThreadedLauncher() override
    {
        const std::lock_guard lock(m_channel->mutex);
        m_channel->receiver = nullptr;
    }
    ThreadedLauncher(const ThreadedLauncher &) = delete;
    ThreadedLauncher &operator=(const ThreadedLauncher &) = delete;

    void launch(const LaunchRequest &request, const Answer &answer) override
    {
        auto work = [work = m_work, channel = m_channel, request, answer]() {
            const Status status = work(request);
            const std::lock_guard lock(channel->mutex);
            if (channel->receiver)
                QMetaObject::invokeMethod(
                    channel->receiver, [answer, status] { answer(status); }, Qt::QueuedConnection);
        };
        try {
            // Detached: on the way out nothing joins a thread that may never come back.
            std::thread(std::move(work)).detach();
        } catch (const std::system_error &) {
            // No thread to be had (a process limit): the launch is made on this thread,
            // holding the windows up rather than starting no editor.
            const Status status = m_work(request);
            QMetaObject::invokeMethod(
                &m_receiver, [answer, status] { answer(status); }, Qt::QueuedConnection);
        }
    }

private:
    LaunchWork m_work;
    QObject m_receiver;
    std::shared_ptr<Channel> m_channel;
};

} // namespace

std::unique_ptr<Launcher> makeThreadedLauncher(LaunchWork work)
{
    return std::make_unique<ThreadedLauncher>(std::move(work));
}

Launcher &processLauncher()
{
    static const std::unique_ptr<Launcher> launcher = makeThreadedLauncher();
    return *launcher;
}

} // namespace korrivel::platform
