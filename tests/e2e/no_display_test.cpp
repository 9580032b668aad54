// A command-line run where there is no display to show a window on: cron, ssh, a systemd timer.
#include "support/e2e.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <ostream>

namespace {
// The environment cron or a timer gives: no display named, no platform chosen.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

QString programLog(const QString& folder) {
    return QString::fromUtf8(testutil::readBytes(folder + "/programlogg.txt"));
}

struct Place {
    const char* what;
    const char* display; // DISPLAY, or nullptr for none
};
void PrintTo(const Place& p, std::ostream* os) {
    *os << p.what;
}

class WithoutDisplay : public ::testing::TestWithParam<Place> {};
} // namespace

// The run backs up, writes its logs and says by its status that it did its work, as it does
// where a display is; it aborted ("could not connect to display") before it had read a job.
TEST_P(WithoutDisplay, ACommandLineRunBacksUpAndLogs) {
    QTemporaryDir dir;
    QTemporaryDir work;
    testutil::writeFile(work.path() + "/källa/a.txt", "innehåll");
    testutil::writeFile(work.path() + "/källa/under/b.txt", "mer");
    // The program a job starts after its run gets the environment the run was started in.
    const QString after = work.path() + "/efter.sh";
    testutil::writeFile(after,
                        "#!/bin/sh\necho \"${QT_QPA_PLATFORM-ingen}\" > \"$(dirname \"$0\")/miljö.txt\"\n");
    QFile::setPermissions(after, QFile::permissions(after) | QFile::ExeOwner);
    testutil::JobSpec j = testutil::jobOver("Jobb", work.path() + "/källa", work.path() + "/backup");
    j.programs = {QString(), after};
    testutil::writeJob(dir.path() + "/Listor", j);
    testutil::makeDir(work.path() + "/backup");
    QProcessEnvironment env = withoutDisplay();
    if (GetParam().display)
        env.insert("DISPLAY", QString::fromLatin1(GetParam().display));

    const auto r = testutil::runProgramIn(dir.path(), {"Jobb"}, env, 60000);
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    const QString copy = work.path() + "/backup" + work.path() + "/källa";
    EXPECT_EQ(testutil::readBytes(copy + "/a.txt"), "innehåll");
    EXPECT_EQ(testutil::readBytes(copy + "/under/b.txt"), "mer");
    const QStringList log = testutil::readLines(dir.path() + "/log.txt");
    EXPECT_TRUE(log.contains("  Backup slutfördes utan fel.")) << log.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(dir.path() + "/Listor/Jobb.007"));
    const QString program = programLog(dir.path());
    EXPECT_TRUE(program.contains("Hittade startkommando för uppstart: Jobb\r\n")) << program.toStdString();
    EXPECT_TRUE(program.endsWith("  Avslutar programmet.\r\n\r\n\r\n")) << program.toStdString();
    for (int i = 0; i < 500 && !QFile::exists(work.path() + "/miljö.txt"); ++i)
        QThread::msleep(20);
    EXPECT_EQ(testutil::readBytes(work.path() + "/miljö.txt"), "ingen\n");
}

// A run that cannot do its work says so on standard error and by its status, without a display
// as with one.
TEST_P(WithoutDisplay, AnUnknownJobIsRefusedWithStatusOne) {
    QTemporaryDir dir;
    QProcessEnvironment env = withoutDisplay();
    if (GetParam().display)
        env.insert("DISPLAY", QString::fromLatin1(GetParam().display));
    const auto r = testutil::runProgramIn(dir.path(), {"Finns inte"}, env, 60000);
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    EXPECT_TRUE(r.errors.contains("FEL! Det finns inget jobb med namnet ''Finns inte'' i jobbgrupp 1."))
        << r.errors.toStdString();
    EXPECT_TRUE(programLog(dir.path()).endsWith("  Avslutar programmet.\r\n\r\n\r\n"));
}

// A start without a job shows the main window; with nothing to show it on, it says why on
// standard error and ends with status one instead of aborting, leaving the program folder alone.
TEST_P(WithoutDisplay, AStartWithoutAJobSaysItNeedsADisplay) {
    QTemporaryDir dir;
    QProcessEnvironment env = withoutDisplay();
    if (GetParam().display)
        env.insert("DISPLAY", QString::fromLatin1(GetParam().display));
    const auto r = testutil::runProgramIn(dir.path(), {}, env, 60000);
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    EXPECT_TRUE(r.errors.contains("FEL! Tamrel Backup behöver en bildskärm för sitt fönster men "))
        << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains(GetParam().display
                                      ? QString("når ingen på DISPLAY=") + GetParam().display
                                      : QString("varken DISPLAY eller WAYLAND_DISPLAY är satt")))
        << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains("tamrel-backup Jobbnamn")) << r.errors.toStdString();
    EXPECT_FALSE(QFile::exists(dir.path() + "/programlogg.txt"));
    EXPECT_FALSE(QDir(dir.path() + "/Listor").exists());
}

// No display at all, and one named that no server answers (a session that has ended).
INSTANTIATE_TEST_SUITE_P(CommandLine, WithoutDisplay,
                         ::testing::Values(Place{"none", nullptr}, Place{"unreachable", ":63917"}),
                         [](const auto& info) { return std::string(info.param.what); });
