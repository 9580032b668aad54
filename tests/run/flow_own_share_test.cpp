// A job whose own backup folder is on a share that stopped answering is refused within seconds,
// naming the folder, instead of holding the run (and the program) until the share answers.
#include "flow_support.h"

#include "core/job_rules.h"
#include "support/stopped_share.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <csignal>
#include <thread>

namespace {

class OwnShareFlow : public FlowTest {};

TEST_F(OwnShareFlow, AJobsOwnShareThatDoesNotAnswerIsRefusedWithinSeconds) {
    const QString share = work("share");
    testutil::makeDir(share);
    testutil::StoppedShare server(work("fat.img"), share);
    if (!server.mounted())
        GTEST_SKIP() << "no FUSE FAT server, /dev/fuse or mount namespace here";
    testutil::makeDir(share + "/bak");
    testutil::writeFile(work("lokal/a.txt"), "a", old_);
    testutil::writeJob(path("Listor"), testutil::jobOver("Delad", work("lokal"), share + "/bak"));
    jobrules::setLookUpWait(std::chrono::milliseconds(500));
    // A run before touched the share: its backup is there.
    {
        frmutförbackup* w = openBackupWindow("Delad");
        w->commandline();
        // (The FAT server keeps no file times: that alone is said.)
        ASSERT_TRUE(QFile::exists(share + "/bak" + work("lokal") + "/a.txt")) << logText().toStdString();
    }
    testutil::writeFile(work("lokal/b.txt"), "b", old_);
    // Should a run wait on the share all the same, it answers again in time for the test to end.
    server.stopFor(std::chrono::seconds(30));
    QElapsedTimer clock;
    clock.start();
    frmutförbackup* w = openBackupWindow("Delad");
    w->commandline();
    const qint64 took = clock.elapsed();
    EXPECT_LT(took, 15000) << "the run waited for the share";
    EXPECT_TRUE(w->runHadErrors());
    EXPECT_TRUE(logText().contains("''Delad'' kördes inte, eftersom mappen " + share + "/bak svarar inte"))
        << logText().toStdString();
    jobrules::setLookUpWait({});
}

} // namespace
