/*
 * Starts the program executable as a child process for end-to-end tests. startProgramIn copies the
 * built executable into the program folder when it is absent and starts that copy with a given
 * environment and an optional open-file limit, while startProgram adds the offscreen Qt platform
 * to the system environment. runProgram and runProgramIn wait through finish for the exit code and
 * output. programFolderForStart writes the settings files for a start, expectRunStoppedByTheEnd
 * checks what a run cut short by closing leaves behind, and ProgramOnDisplay keeps the program
 * running on an X display for the lifetime of the object.
 */
#include "support/e2e.h"

#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <sys/resource.h>

namespace testutil {

void startProgram(QProcess& proc, const QString& programFolder, const QStringList& arguments,
                  int openFileLimit) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    startProgramIn(proc, programFolder, arguments, env, openFileLimit);
}

void startProgramIn(QProcess& proc, const QString& programFolder, const QStringList& arguments,
                    const QProcessEnvironment& environment, int openFileLimit) {
    const QString exe = programFolder + QStringLiteral("/tamrel-backup");
    // An existing copy is left as it is; a new copy gets owner execute permission added.
    if (!QFile::exists(exe)) {
        QFile::copy(QStringLiteral(TAMREL_EXECUTABLE), exe);
        QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner | QFile::ExeUser);
    }
    proc.setProcessEnvironment(environment);
    if (openFileLimit > 0)
        proc.setChildProcessModifier([openFileLimit] {
            rlimit l{};
            ::getrlimit(RLIMIT_NOFILE, &l);
            l.rlim_cur = rlim_t(openFileLimit);
            ::setrlimit(RLIMIT_NOFILE, &l);
        });
    proc.start(exe, arguments);
}

namespace {
RunResult finish(QProcess& proc, int timeoutMs) {
    RunResult r;
    // On timeout the program is killed and exitCode stays as RunResult sets it; a crash gives -1.
    // `output` is standard output followed by standard error, so a search in it sees both.
    if (proc.waitForFinished(timeoutMs)) {
        r.exitCode = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    } else {
        proc.kill();
        proc.waitForFinished();
    }
    r.errors = QString::fromUtf8(proc.readAllStandardError());
    r.output = QString::fromUtf8(proc.readAllStandardOutput()) + r.errors;
    return r;
}
} // namespace

RunResult runProgram(const QString& programFolder, const QStringList& arguments, int timeoutMs,
                     int openFileLimit) {
    QProcess proc;
    startProgram(proc, programFolder, arguments, openFileLimit);
    return finish(proc, timeoutMs);
}

RunResult runProgramIn(const QString& programFolder, const QStringList& arguments,
                       const QProcessEnvironment& environment, int timeoutMs) {
    QProcess proc;
    startProgramIn(proc, programFolder, arguments, environment);
    return finish(proc, timeoutMs);
}

void expectRunStoppedByTheEnd(const QString& programFolder) {
    const QString log = programFolder + QStringLiteral("/log.txt");
    const QStringList lines = readLines(log);
    // value() gives an empty string for an empty log, so the check fails instead of indexing past
    // the list.
    EXPECT_EQ(lines.value(lines.size() - 1).toStdString(),
              "  Backupkörningen avbröts när programmet stängdes!");
    EXPECT_TRUE(lines.contains(QStringLiteral("Sammanställning:")));
    EXPECT_FALSE(QFile::exists(programFolder + QStringLiteral("/Listor/Jobb.007")));
    const QStringList saved = QDir(programFolder + QStringLiteral("/Sparade loggar")).entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved[0].contains(QStringLiteral(". Avbröts"))) << saved[0].toStdString();
    // The single saved log must equal log.txt byte for byte.
    EXPECT_EQ(readBytes(programFolder + QStringLiteral("/Sparade loggar/") + saved[0]), readBytes(log));
}

QString programFolderForStart(const QString& folder, bool startActivated) {
    QStringList settings;
    // 19 lines of " 0 ", with index 2 set to " 1 " only when `startActivated` is true.
    for (int i = 0; i < 19; ++i)
        settings << (i == 2 && startActivated ? QStringLiteral(" 1 ") : QStringLiteral(" 0 "));
    writeLines(folder + QStringLiteral("/programalternativ.ini"), settings);
    writeLines(folder + QStringLiteral("/setup_api.ini"), {QStringLiteral(" 0 ")});
    writeFile(folder + QStringLiteral("/readme700.dat"), "");
    const QString exe = folder + QStringLiteral("/tamrel-backup");
    // QFile::copy does not overwrite, so an executable already in the folder stays.
    QFile::copy(QStringLiteral(TAMREL_EXECUTABLE), exe);
    QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
    return exe;
}

ProgramOnDisplay::ProgramOnDisplay(const QString& programFolder, const QString& display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The xcb platform with `display` makes the windows appear on that X server; the program's
    // standard error goes straight to the test's own.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(programFolder + QStringLiteral("/tamrel-backup"), {});
}

ProgramOnDisplay::~ProgramOnDisplay() {
    // Kills and reaps a program still running so it does not outlive the object.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace testutil
