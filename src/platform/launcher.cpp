#include "platform/launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <climits>
#include <vector>

namespace korrivel::platform {
namespace {

struct Word
{
    QString text;      // with the grouping quotes removed
    qsizetype begin{}; // where it starts in the command line
    qsizetype end{};   // one past its last character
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
            if (inWord)
                split.words.back().end = i;
            inWord = false;
            continue;
        }
        if (!inWord) {
            split.words.push_back(Word{QString(), i, i});
            inWord = true;
        }
        if (c == u'"')
            quoted = !quoted;
        else
            split.words.back().text.append(c);
        split.words.back().end = i + 1;
    }
    split.endsInSpace = !inWord;
    split.openQuote = quoted;
    return split;
}

QString executableFor(const QString &candidate)
{
    if (candidate.isEmpty())
        return {};
    if (!candidate.contains(u'/'))
        return QStandardPaths::findExecutable(candidate);
    const QFileInfo info(candidate);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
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
    // opened, not run.
    qsizetype programWords = qsizetype(split.words.size());
    if (endsWithFile) {
        if (split.endsInSpace) {
            split.words.push_back(Word{fileName, head.size(), commandLine.size()});
        } else {
            split.words.back().text.append(fileName);
            --programWords;
        }
    }
    if (programWords <= 0)
        return Status::failure(
            QStringLiteral("エディタとファイル名の間に空白がないため、プログラムを決められません"
                           "（区切りが空白で始まっていません）。"));

    // No program path is longer than PATH_MAX, so longer runs of words need no look-up; this
    // keeps planning linear in the length of the text.
    const Word &first = split.words.front();
    for (qsizetype count = 1; count <= programWords; ++count) {
        const Word &last = split.words[size_t(count - 1)];
        if (last.end - first.begin > PATH_MAX)
            break;
        QString candidate = count == 1 ? first.text : head.mid(first.begin, last.end - first.begin);
        candidate.remove(u'"');
        const QString program = executableFor(candidate);
        if (program.isEmpty())
            continue;
        plan->program = program;
        for (size_t i = size_t(count); i < split.words.size(); ++i)
            plan->arguments.append(split.words[i].text);
        return Status::success();
    }
    return Status::failure(
        QStringLiteral("エディタの指定にあるプログラム「%1」が見つからないか、実行できません。")
            .arg(first.text));
}

Status launchDetached(const LaunchPlan &plan)
{
    QProcess process;
    process.setProgram(plan.program);
    process.setArguments(plan.arguments);
    process.setWorkingDirectory(QDir::currentPath());
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached())
        return Status::failure(QStringLiteral("プログラム「%1」を起動できませんでした（%2）。")
                                   .arg(plan.program, process.errorString()));
    return Status::success();
}

} // namespace korrivel::platform
