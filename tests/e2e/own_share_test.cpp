// The built program run from the command line for a job whose backup folder is on a share that
// stopped answering: it is refused within seconds, saying so, and SIGTERM ends it meanwhile.
#include "support/e2e.h"
#include "support/fixture.h"
#include "support/stopped_share.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <csignal>
#include <thread>

namespace {

TEST(OwnShare, ACommandLineRunOnAShareThatStoppedEndsWithinSeconds) {
    QTemporaryDir dir, work;
    const QString share = work.path() + "/share", local = work.path() + "/lokal";
    testutil::makeDir(share);
    testutil::StoppedShare server(work.path() + "/fat.img", share);
    if (!server.mounted())
        GTEST_SKIP() << "no FUSE FAT server, /dev/fuse or mount namespace here";
    testutil::makeDir(share + "/bak");
    testutil::writeFile(local + "/a.txt", "a");
    testutil::writeJob(dir.path() + "/Listor", testutil::jobOver("Delad", local, share + "/bak"));
    // A run before touched the share.
    testutil::runProgram(dir.path(), {"Delad"});
    ASSERT_TRUE(QFile::exists(share + "/bak" + local + "/a.txt"));
    // Should a run wait on the share all the same, it answers again in time for the test to end.
    server.stopFor(std::chrono::seconds(45));
    for (const bool term : {false, true}) {
        SCOPED_TRACE(term ? "ended by SIGTERM" : "left to run");
        QProcess p;
        QElapsedTimer clock;
        clock.start();
        testutil::startProgram(p, dir.path(), {"Delad"});
        ASSERT_TRUE(p.waitForStarted());
        if (term) {
            QThread::msleep(500);
            ::kill(pid_t(p.processId()), SIGTERM);
        }
        const bool ended = p.waitForFinished(20000);
        EXPECT_TRUE(ended) << "the program waited for the share";
        EXPECT_LT(clock.elapsed(), 20000);
        EXPECT_EQ(p.exitCode(), 1);
        if (!term) {
            EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(share + "/bak svarar inte"));
        }
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
    }
}

} // namespace
