// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "base/status.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace korrivel::platform {

struct LaunchPlan
{
    QString program;
    QStringList arguments;
};

// Turns an editor command line into a program and its arguments, without any shell.
//
// The part before fileName is split into words: white space separates them, double quotes
// group. The program is the run of leading words that names an executable file (looked up on
// PATH when it has no slash), so an editor path with spaces works unquoted; a command whose
// words can be cut into two programs is refused, naming both, until the program is quoted. A
// first word with quotes in it is the program, whole.
// fileName, which ends the command line, is passed verbatim: as a word of its own when white
// space comes before it, otherwise glued to the word before it (as in "-" + file).
// editor is the editor text the command line was built from; the reasons of a refusal say
// what is wrong with it (none set, an open quote, no blank before the file, no program, two).
// Runs past PATH_MAX characters are never looked up, so planning stays linear.
Status planLaunch(const QString &commandLine, const QString &editor, const QString &fileName,
                  LaunchPlan *plan);

// What describePlan() shows at most, so that the text stays quick to lay out: the first
// kMostArgumentsShown arguments and kMostCharactersShown characters in all.
inline constexpr qsizetype kMostArgumentsShown = 64;
inline constexpr qsizetype kMostCharactersShown = 4000;

// The program and each argument, one to a line, in brackets, each character that shows
// nothing (spaces, controls, format characters) as its code point, as <U+200B>: what the user
// is shown before the program is allowed to run. Past what is shown at most, an argument is
// cut saying how long it is, and a last line says how many arguments are not shown.
QString describePlan(const LaunchPlan &plan);

// The longest command that is taken: one longer than this cannot be shown well enough to be
// judged, and ＯＫ refuses it.
inline constexpr qsizetype kMostCommandCharacters = qsizetype(64) * 1024;
inline constexpr qsizetype kMostCommandArguments = 4096;

// Fails, saying how long it may be, for a command line of more than kMostCommandCharacters
// characters or more than kMostCommandArguments words after its first.
Status checkCommandSize(const QString &commandLine);

// Starts the plan as a new process and returns at once. The process inherits the current
// folder itself, never one looked up again by its name, and no descriptor but the standard
// three.
Status launchDetached(const LaunchPlan &plan);

// What 確認 asks to start: the editor command line, and the editor text and watched file it
// was built from (see planLaunch()).
struct LaunchRequest
{
    QString commandLine;
    QString editor;
    QString fileName;
};

// planLaunch(), then launchDetached() of the plan.
Status planAndLaunch(const LaunchRequest &request);

// Where the alert's 確認 starts the editor.
class Launcher
{
public:
    using Answer = std::function<void(const Status &)>;
    Launcher() = default;
    Q_DISABLE_COPY_MOVE(Launcher)
    virtual ~Launcher() = default;

    // Plans request and starts it; answers once whether it started, on the thread that asked
    // (later, through its event loop, or within the call). An answer still outstanding when the
    // launcher is destroyed is dropped.
    virtual void launch(const LaunchRequest &request, const Answer &answer) = 0;
};

// Does work (by default planAndLaunch()) for each launch on a thread of its own, so that a
// program or PATH entry on a share that stalls in stat, and the wait for the new process's
// exec, hold up no window. Launches asked for meanwhile start side by side. Nothing waits for
// those threads: the program still ends at once.
using LaunchWork = std::function<Status(const LaunchRequest &request)>;
std::unique_ptr<Launcher> makeThreadedLauncher(LaunchWork work = planAndLaunch);

// makeThreadedLauncher(), for the whole run; first called on the window thread.
Launcher &processLauncher();

} // namespace korrivel::platform
