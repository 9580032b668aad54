#pragma once
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testutil {

struct RunResult {
    int exitCode = -1;
    QString output; // standard output, then standard error
    QString errors; // standard error alone
};

// Copies the built executable into `programFolder` (where it is not there yet) and starts it there
// with `arguments` under the offscreen platform, as runProgram does, without waiting.
void startProgram(QProcess& proc, const QString& programFolder, const QStringList& arguments,
                  int openFileLimit = 0);
// Copies the built executable into `programFolder` and runs it there with `arguments`
// under the offscreen platform; waits at most `timeoutMs`. With `openFileLimit`, the program may
// hold no more files open than that (RLIMIT_NOFILE).
RunResult runProgram(const QString& programFolder, const QStringList& arguments, int timeoutMs = 120000,
                     int openFileLimit = 0);
// As startProgram and runProgram, in `environment` as given (no platform is chosen for it).
void startProgramIn(QProcess& proc, const QString& programFolder, const QStringList& arguments,
                    const QProcessEnvironment& environment, int openFileLimit = 0);
RunResult runProgramIn(const QString& programFolder, const QStringList& arguments,
                       const QProcessEnvironment& environment, int timeoutMs = 120000);

// The run of the job "Jobb" in `programFolder` was stopped by the program's end: its log says so in
// its summary and is saved under a name that says so, and the job has no last backup.
void expectRunStoppedByTheEnd(const QString& programFolder);

// Makes `folder` a program folder as after the first start (every setting off, no readme shown),
// with the scheduler switched on at start-up when `startActivated`, and copies the built
// executable into it. Returns the executable's path.
QString programFolderForStart(const QString& folder, bool startActivated);

// The executable of `programFolder` (programFolderForStart), started without arguments on the X
// display `display`, its standard error forwarded; killed when the object goes if it still runs.
class ProgramOnDisplay {
  public:
    ProgramOnDisplay(const QString& programFolder, const QString& display);
    ~ProgramOnDisplay();
    ProgramOnDisplay(const ProgramOnDisplay&) = delete;
    ProgramOnDisplay& operator=(const ProgramOnDisplay&) = delete;
    QProcess process;
};

} // namespace testutil
