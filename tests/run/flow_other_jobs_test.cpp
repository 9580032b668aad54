// A run judges its job beside every other job: where its mirror or its copies would reach another
// job's files it copies and deletes nothing, mirrored or not; where they reach none it runs.
#include "flow_support.h"

#include "core/job_rules.h"
#include "platform/paths.h"
#include "support/stopped_share.h"

#include <QCoreApplication>

namespace {

// Fixture that adds only a helper for building job specs; all setup comes from FlowTest.
class OtherJobsFlow : public FlowTest {
  protected:
    // Builds a job over one main folder and one backup folder and sets options[2] to "1" or "0".
    // Later lines read options[2] the same way to find where a.txt is copied.
    testutil::JobSpec over(const QString& name, const QString& main, const QString& backup,
                           bool absolute = false) const {
        testutil::JobSpec j = testutil::jobOver(name, main, backup);
        j.options[2] = absolute ? "1" : "0";
        return j;
    }
};

// Each case runs its first job by hand and then checks two things. The file in `kept` must still
// hold "annat jobbs". Then either the copy landed and the log has no "kördes inte", or the log
// gives the refusal with the case's reason and the run reports errors.
TEST_F(OtherJobsFlow, ARunThatWouldReachAnotherJobsFilesCopiesAndDeletesNothing) {
    const QString src = work("data/src"), usb = work("usb"), bak = work("bak");
    struct Case {
        const char* name;
        std::function<std::vector<testutil::JobSpec>()> jobs; // the first one runs
        bool mirror;
        QString why;  // empty: the job runs
        QString kept; // a file no backup of the running job holds, which must stay as it is
    };
    // Two relative jobs that share bak stay apart, because each writes under bak plus its own
    // source path. A writes to bak + src, so B's bak + work("b") + "/b.txt" is untouched. Two
    // absolute jobs both write straight into bak, and they are refused whether or not they mirror.
    const std::vector<Case> cases = {
        {"a folder of its own list as the backup folder",
         [&] {
             // The backup folder src/inner is also one of the job's own folders, so the job is
             // refused naming that folder.
             testutil::JobSpec j = over("J", src, src + "/inner");
             j.folders = {src, src + "/inner"};
             return std::vector{j};
         },
         true, "backupmappen är källmappen " + src + "/inner", src + "/inner/s2.txt"},
        {"an absolute job's backup folder holding another job's main folder",
         [&] {
             // Dokument copies straight into usb, and usb/Foton is Foton's main folder, so
             // Dokument is refused.
             return std::vector{over("Dokument", src, usb, true), over("Foton", usb + "/Foton", bak)};
         },
         true, "backupmappen innehåller källmappen " + usb + "/Foton för jobbet ''Foton''",
         usb + "/Foton/semester.jpg"},
        {"a relative job at the top of a disk holding another job's main folder",
         [&] {
             // Here bak/Foton is Foton's main folder, but Dokument is relative and copies under
             // bak + src. It never reaches bak/Foton, so it runs.
             return std::vector{over("Dokument", src, bak), over("Foton", bak + "/Foton", usb + "/Backup")};
         },
         true,
         {},
         bak + "/Foton/semester.jpg"},
        {"two absolute jobs, one backup folder, mirrored",
         [&] {
             return std::vector{over("A", src, bak, true), over("B", work("b"), bak, true)};
         },
         true, "jobbets kopior hamnar där även jobbet ''B'' lägger sina", bak + "/b.txt"},
        {"two absolute jobs, one backup folder, not mirrored",
         [&] {
             return std::vector{over("A", src, bak, true), over("B", work("b"), bak, true)};
         },
         false, "jobbets kopior hamnar där även jobbet ''B'' lägger sina", bak + "/b.txt"},
        {"two relative jobs, one backup folder",
         [&] {
             return std::vector{over("A", src, bak), over("B", work("b"), bak)};
         },
         true,
         {},
         bak + work("b") + "/b.txt"},
        {"a backup that another job copies on",
         [&] {
             // A's backup folder is NAS's main folder; copying it on elsewhere does not stop A.
             return std::vector{over("A", src, bak), over("NAS", bak, work("nas"))};
         },
         true,
         {},
         bak + "/annat.txt"},
        {"a backup folder inside another job's main folder",
         [&] {
             // A's backup folder lies inside Allt's main folder `data`; A still runs and leaves
             // data/eget.txt alone.
             return std::vector{over("A", src, work("data/Backup")),
                                over("Allt", work("data"), bak + "/allt")};
         },
         true,
         {},
         work("data/eget.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty work tree, no job lists and no log, so log checks see
        // only this case.
        QDir(work("")).removeRecursively();
        QDir(path("Listor")).removeRecursively();
        QFile::remove(path("log.txt"));
        testutil::writeFile(src + "/a.txt", "a", old_);
        testutil::writeFile(src + "/inner/s2.txt", "s2", old_);
        testutil::writeFile(usb + "/Foton/semester.jpg", "foto", old_);
        testutil::writeFile(c.kept, "annat jobbs", old_);
        const std::vector<testutil::JobSpec> jobs = c.jobs();
        // Only the running job's backup folder is created; the other jobs' folders exist only
        // where files were written.
        testutil::makeDir(jobs.front().backupFolder);
        for (const testutil::JobSpec& j : jobs)
            testutil::writeJob(path("Listor"), j);
        const QString runs = jobs.front().name;
        const QString backup = jobs.front().backupFolder;
        // For example, with bak as the backup of a relative job, the copy is expected at bak + src
        // + "/a.txt".
        const QString target = jobs.front().options[2] == "1" ? backup + "/a.txt" : backup + src + "/a.txt";
        // A job that runs has run before: its backup carries its record.
        if (c.why.isEmpty())
            testutil::markBackupOf(path("Listor"), runs, jobs.front().options[2] == "1" ? backup : backup + src);

        frmutförbackup* w = openBackupWindow(runs);
        w->chksync->setChecked(c.mirror);
        // Choosing mirror brings a confirmation first, answered Ok so the run goes on.
        if (c.mirror)
            dialogs().expectMessage("Du har valt att spegla", platform::Answer::Ok);
        // A job that runs ends in the result window. A refused job is expected to open the error
        // window twice and never the result window.
        if (c.why.isEmpty()) {
            dialogs().expectWindow("frmklarbackup");
        } else {
            dialogs().expectWindow("frmerror");
            dialogs().expectWindow("frmerror");
        }
        (c.mirror ? w->cmdkörbackup2 : w->cmdkörbackup)->click();

        // Checked in every case, refused or not.
        EXPECT_EQ(testutil::readBytes(c.kept), "annat jobbs") << logText().toStdString();
        if (c.why.isEmpty()) {
            EXPECT_TRUE(QFile::exists(target)) << logText().toStdString();
            EXPECT_FALSE(logText().contains("kördes inte")) << logText().toStdString();
        } else {
            EXPECT_TRUE(logText().contains("FEL: Jobbet ''" + runs + "'' kördes inte, eftersom " + c.why))
                << logText().toStdString();
            EXPECT_TRUE(w->runHadErrors());
        }
        // Unloading the window and flushing deferred deletes makes the next case open a fresh
        // window.
        prog().unload<frmutförbackup>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Another job's source on a share that no longer answers does not hold up a job that does not use
// it: the run goes through at once, and the job on the share is refused, naming its folder.
TEST_F(OtherJobsFlow, AShareThatDoesNotAnswerHoldsUpNoOtherJob) {
    const QString share = work("share");
    testutil::makeDir(share);
    testutil::StoppedShare server(work("fat.img"), share);
    // The test needs a mounted share it can stop; without one it is skipped, not failed.
    if (!server.mounted())
        GTEST_SKIP() << "no FUSE FAT server, /dev/fuse or mount namespace here";
    testutil::makeDir(share + "/Foton");
    testutil::writeFile(work("lokal/a.txt"), "a", old_);
    testutil::makeDir(work("bak"));
    testutil::writeJob(path("Listor"), over("Delad", share + "/Foton", work("bak")));
    testutil::writeJob(path("Listor"), over("Lokal", work("lokal"), work("bak")));
    // From here on the share no longer answers, but Delad still lists a folder on it.
    server.stop();
    jobrules::setLookUpWait(std::chrono::milliseconds(500));

    frmutförbackup* w = openBackupWindow("Lokal");
    dialogs().expectWindow("frmklarbackup");
    w->cmdkörbackup->click();
    // Lokal is relative, so its copy lies under bak + the full lokal path.
    EXPECT_EQ(testutil::readBytes(work("bak") + work("lokal") + "/a.txt"), "a") << logText().toStdString();
    EXPECT_FALSE(w->runHadErrors()) << logText().toStdString();
    prog().unload<frmutförbackup>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Delad's own main folder is on the stopped share, so its run is refused with two error
    // windows.
    w = openBackupWindow("Delad");
    dialogs().expectWindow("frmerror");
    dialogs().expectWindow("frmerror");
    w->cmdkörbackup->click();
    EXPECT_TRUE(logText().contains("''Delad'' kördes inte, eftersom mappen " + share + "/Foton svarar inte"))
        << logText().toStdString();
    EXPECT_TRUE(w->runHadErrors());
    prog().unload<frmutförbackup>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    jobrules::setLookUpWait({});
}

} // namespace
