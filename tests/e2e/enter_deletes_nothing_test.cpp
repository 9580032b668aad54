// Enter on the real message boxes before a mirror deletes: the mirror's own warning, and the
// question about deleting more than half of a backup. Enter gives the safe answer, and nothing of
// the backup goes.
#include "support/desktop.h"
#include "support/e2e.h"
#include "support/fixture.h"
#include "support/xserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

namespace {
// In the backup window at its first size (760 x 520): "Spegla" and the run button.
constexpr int kMirrorX = 24, kMirrorY = 449, kRunX = 760 - 51, kRunY = 520 - 27;

bool waitFor(const std::function<bool()>& done, int tenths = 300) {
    for (int i = 0; i < tenths && !done(); ++i)
        QThread::msleep(100);
    return done();
}

TEST(EnterOnTheDesktop, EnterOnAQuestionBeforeAMirrorDeletesNothing) {
    for (const bool warning : {true, false}) {
        SCOPED_TRACE(warning ? "the mirror's warning" : "the question about more than half");
        TestXServer x;
        if (const QString why = desktop::open(x); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        QTemporaryDir dir, work;
        const QString src = work.path() + "/Källa", backup = work.path() + "/Backup";
        for (int i = 0; i < 20; ++i)
            testutil::writeFile(src + QStringLiteral("/m%1/f%2.txt").arg(i % 2).arg(i), "x");
        testutil::makeDir(backup);
        testutil::writeJob(dir.path() + "/Listor", testutil::jobOver("Jobb", src, backup));
        testutil::writeLines(dir.path() + "/valda_inställningar.ini", {"Jobb"});
        const QString root = backup + src;
        ASSERT_EQ(testutil::runProgram(dir.path(), {"Jobb"}).exitCode, 0);
        ASSERT_EQ(testutil::treeFiles(root).size(), 20);
        for (int i = 0; i < 15; ++i)
            QFile::remove(src + QStringLiteral("/m%1/f%2.txt").arg(i % 2).arg(i));
        testutil::programFolderForStart(dir.path(), false);
        if (!warning) { // "Stäng av varning för spegling"
            QStringList settings = testutil::readLines(dir.path() + "/programalternativ.ini");
            settings[9] = " 1 ";
            testutil::writeLines(dir.path() + "/programalternativ.ini", settings);
        }
        QFile::remove(dir.path() + "/log.txt");

        testutil::ProgramOnDisplay program(dir.path(), x.display());
        const QString main = desktop::findWindow("Tamrel Backup");
        ASSERT_FALSE(main.isEmpty());
        const QString window = desktop::openBackupWindow(main);
        ASSERT_FALSE(window.isEmpty());
        desktop::activate(window);
        desktop::click(window, kMirrorX, kMirrorY);
        QThread::msleep(300);
        desktop::click(window, kRunX, kRunY);
        QStringList shown;
        ASSERT_TRUE(waitFor([&] { return (shown = desktop::windows("Tamrel Backup")).size() == 2; }));
        shown.removeAll(main);
        const QString box = shown.value(0);
        desktop::activate(box);
        desktop::key("Return");
        if (warning) {
            // "Avbryt": the run does not start.
            EXPECT_TRUE(waitFor([&] { return desktop::windows("Tamrel Backup").size() == 1; }));
            QThread::msleep(1000);
            EXPECT_FALSE(QFile::exists(dir.path() + "/log.txt"));
        } else {
            // "Nej": the run ends, and says it deleted nothing there.
            QStringList log;
            EXPECT_TRUE(waitFor([&] {
                log = testutil::readLines(dir.path() + "/log.txt");
                return !log.isEmpty() && log.last().startsWith("  Backup");
            })) << log.join('\n').toStdString();
            EXPECT_TRUE(log.contains("Inget raderades i: " + root)) << log.join('\n').toStdString();
        }
        EXPECT_EQ(testutil::treeFiles(root).size(), 20);
    }
}

} // namespace
