// A job is judged beside every job of the four groups: a backup folder that holds or lies in
// another job's source, copies of two jobs landing in one folder, the program's own folders, a
// version folder among the user's files.
#include "core/job_rules.h"
#include "platform/paths.h"
#include "support/fixture.h"

#include <QDir>

namespace {

using Kind = jobrules::Problem::Kind;
using jobrules::Purpose;

// Fixture that writes jobs into the program folder's job groups and builds JobSpecs for them; the
// jobrules calls then read those groups back from disk.
class JobRules : public ProgramTest {
  protected:
    void TearDown() override {
        platform::clearSystemFolderStandIns();
        ProgramTest::TearDown();
    }
    // Builds a spec whose one main folder is also its only listed folder. Extra folders are added
    // by appending to `folders`.
    testutil::JobSpec jobOf(const QString& name, const QString& main, const QString& backup,
                            bool absolute = false, bool createMain = false) const {
        testutil::JobSpec j;
        j.name = name;
        j.mainFolders = {main};
        j.folders = {main};
        j.backupFolder = backup;
        // The run reads slot 1 as preventMirror, slot 2 as the path type ("1" is absolute) and
        // slot 3 as the create-main-folder flag. The second test shows these compare exactly: " 1"
        // and "JA " both read as off.
        j.options = {"NEJ", "NEJ", absolute ? "1" : "0", createMain ? "JA" : "NEJ", "NEJ"};
        return j;
    }
};

TEST_F(JobRules, AJobIsRefusedOnlyWhereItsMirrorCopiesOrPruningWouldReachWhatIsNotItsOwn) {
    const QString usb = work("usb"), bak = work("bak"), home = work("hem");
    for (const QString& d : {usb + "/Foton", usb + "/Backup", bak, home + "/Dokument", work("nas/Dokument"),
                             work("data/src/inner"), work("a/inner"), work("b"), work("versioner")})
        testutil::makeDir(d);
    // Makes work("hem") count as the home folder. The Dokument jobs and the home-as-version-folder
    // case are judged against it.
    platform::standInSystemFolders({}, home);
    struct Case {
        const char* name;
        std::vector<testutil::JobSpec> others; // in Listor, but a name ending in "3" in Listor3
        testutil::JobSpec job;                 // judged as if it were saved in Listor
        Kind kind;                             // for a save and a run
        QString why;                           // a part of the refusal
        bool restores = false;                 // refused, but the restore writes nowhere it must not
    };
    // The first versioning slot turns versioning on and the last names the version folder. The
    // lambda takes the spec by value, so the job passed in is left as it was.
    auto versions = [](testutil::JobSpec j, const QString& folder) {
        j.versioning = {"JA", "", "", "3", folder};
        return j;
    };
    // Backing up into data/src/inner is allowed for a job over data/src ("inside its own main
    // folder"). Listing inner as a source as well, as the next line does, makes the backup folder
    // one of the job's own sources and so gets it refused.
    testutil::JobSpec ownList = jobOf("J", work("data/src"), work("data/src/inner"));
    ownList.folders << work("data/src/inner");
    // A relative job repeats the whole source path below its backup folder. With home at
    // <work>/hem, the Dokument job's copies land in <usb><work>/hem/Dokument, so a source at that
    // path plus /Foton is overwritten.
    const QString dokumentOnUsb = usb + home + "/Dokument"; // where a relative job's copies go
    // Another job's folder outside its main folder is a source of its own.
    testutil::JobSpec outside = jobOf("Extra", work("b"), work("nas/kopia"));
    // usb/Foton is not below Extra's main folder b. The absolute Dokument job backing up into usb
    // must still see it as Extra's source.
    outside.folders << work("b") + "/inre" << usb + "/Foton";
    const std::vector<Case> cases = {
        {"a folder of its own list", {}, ownList, Kind::BackupFolder, "källmappen " + work("data/src/inner")},
        {"an absolute job's backup folder holding a folder outside another job's main folder",
         {outside},
         jobOf("Dokument", home + "/Dokument", usb, true),
         Kind::BackupFolder,
         "backupmappen innehåller källmappen " + usb + "/Foton för jobbet ''Extra''",
         true},
        {"an absolute job's backup folder holding another job's originals",
         {jobOf("Foton", usb + "/Foton", bak)},
         jobOf("Dokument", home + "/Dokument", usb, true),
         Kind::BackupFolder,
         "backupmappen innehåller källmappen " + usb + "/Foton för jobbet ''Foton''",
         true},
        {"a relative job's copies over another job's originals",
         {jobOf("Foton3", dokumentOnUsb + "/Foton", bak)},
         jobOf("Dokument", home + "/Dokument", usb),
         Kind::BackupFolder,
         "källmappen " + dokumentOnUsb + "/Foton för jobbet ''Foton3''",
         true},
        {"two absolute jobs, one backup folder",
         {jobOf("B", work("b"), bak, true)},
         jobOf("A", work("a"), bak, true),
         Kind::SharedTarget,
         "jobbets kopior hamnar där även jobbet ''B'' lägger sina"},
        {"two main folders of one name, each on top of its copies",
         {jobOf("B", work("nas/Dokument"), bak, true, true)},
         jobOf("A", home + "/Dokument", bak, true, true),
         Kind::SharedTarget,
         "jobbet ''B''"},
        {"the job groups",
         {},
         jobOf("J", work("a"), path("Listor")),
         Kind::BackupFolder,
         "ligger i programmappen",
         true},
        {"the saved logs",
         {},
         jobOf("J", work("a"), path("Sparade loggar")),
         Kind::BackupFolder,
         "ligger i programmappen",
         true},
        {"the home folder as version folder",
         {},
         versions(jobOf("J", work("a"), bak), home),
         Kind::VersionFolder,
         "är hemmappen",
         true},
        {"the backup folder as version folder",
         {},
         versions(jobOf("J", work("a"), bak), bak + "/"),
         Kind::VersionFolder,
         "är backupmappen",
         true},
        {"a version folder holding another job's source",
         {jobOf("B", work("versioner/b"), usb + "/Backup")},
         versions(jobOf("J", work("a"), bak), work("versioner")),
         Kind::VersionFolder,
         "källmappen " + work("versioner/b") + " för jobbet ''B''",
         true},
        // Sound: nothing of one job is within reach of another's copies, mirror or pruning.
        {"each job its own backup folder on one disk",
         {jobOf("Foton", usb + "/Foton", usb + "/Backup/Foton")},
         jobOf("Dokument", home + "/Dokument", usb + "/Backup/Dokument"),
         Kind::None,
         {}},
        {"two relative jobs, one backup folder",
         {jobOf("B", work("b"), bak)},
         jobOf("A", work("a"), bak),
         Kind::None,
         {}},
        {"two main folders of other names on top of their copies",
         {jobOf("B", work("b"), bak, true, true)},
         jobOf("A", work("a"), bak, true, true),
         Kind::None,
         {}},
        {"inside its own main folder",
         {},
         jobOf("J", work("data/src"), work("data/src/inner")),
         Kind::None,
         {}},
        {"in another job's backup folder inside that job's main folder",
         {jobOf("Allt", work("data"), work("data/src/inner"))},
         jobOf("J", work("a"), work("data/src/inner")),
         Kind::None,
         {}},
        {"a version folder of its own",
         {},
         versions(jobOf("J", work("a"), bak), work("versioner")),
         Kind::None,
         {}},
        {"its own earlier save",
         {jobOf("A", work("a"), bak, true)},
         jobOf("A", work("a"), bak, true),
         Kind::None,
         {}},
        {"a backup folder inside another job's whole home",
         {jobOf("Hem3", home, usb + "/Hem")},
         jobOf("Dokument", home + "/Dokument", home + "/Backup"),
         Kind::None,
         {}},
        {"a backup that another job copies on",
         {jobOf("NAS", usb + "/Backup", work("nas/kopia"))},
         jobOf("Dokument", home + "/Dokument", usb + "/Backup"),
         Kind::None,
         {}},
        {"an absolute backup that another job copies on",
         {jobOf("NAS", usb + "/Backup", work("nas/kopia"))},
         jobOf("Dokument", home + "/Dokument", usb + "/Backup", true),
         Kind::None,
         {}},
        {"nested relative main folders into one backup folder",
         {jobOf("Inre", work("a/inner"), bak)},
         jobOf("A", work("a"), bak),
         Kind::None,
         {}},
        {"a relative job at the top of a disk holding another job's source",
         {jobOf("Foton", usb + "/Foton", usb + "/Backup")},
         jobOf("Dokument", home + "/Dokument", usb),
         Kind::None,
         {}},
        {"a job with its main folder on top at the top of such a disk",
         {jobOf("Foton", usb + "/Foton", usb + "/Backup")},
         jobOf("Dokument", home + "/Dokument", usb, true, true),
         Kind::None,
         {}},
        {"a version folder in the home beside the backup folder",
         {},
         versions(jobOf("J", work("a"), home + "/Backup"), home + "/Versioner"),
         Kind::None,
         {}},
    };
    // Each case rebuilds the job groups from scratch, then judges its job for every purpose.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deletes both groups so that jobs written for an earlier case cannot decide a later one.
        for (const char* g : {"Listor", "Listor3"})
            QDir(path(g)).removeRecursively();
        for (const testutil::JobSpec& o : c.others)
            testutil::writeJob(path(o.name.endsWith('3') ? "Listor3" : "Listor"), o);
        // Built after the others are written, so the set reflects exactly this case's saved jobs.
        const jobrules::JobSet all(path(""));
        // The judged job is built in memory and never written. In "its own earlier save", the
        // stored A and the judged A share name and folder, which must not count as a shared
        // target.
        const JobFiles::Job job =
            JobFiles::job(path("Listor"), c.job.name, c.job.folders, c.job.mainFolders, c.job.backupFolder,
                          JobFiles::options(c.job.options), JobFiles::versioning(c.job.versioning));
        for (Purpose p : {Purpose::Save, Purpose::Replace, Purpose::RunByHand, Purpose::Scheduled,
                          Purpose::CommandLine, Purpose::SavedList, Purpose::Restore}) {
            // A sound case expects None for every purpose. A refused case expects its kind for
            // every purpose, except Restore when `restores` is set. For example, "the job groups"
            // expects BackupFolder six times and None for Restore. "two absolute jobs, one backup
            // folder" leaves `restores` false, so Restore is refused too.
            const bool runs = c.kind == Kind::None || (p == Purpose::Restore && c.restores);
            const jobrules::Problem problem = jobrules::jobProblem(job, p, all);
            // Prints the purpose's number and the message, to show which of the seven purposes
            // failed.
            EXPECT_EQ(problem.kind, runs ? Kind::None : c.kind) << int(p) << " " << problem.why.toStdString();
            if (!runs) {
                // `why` only needs to appear somewhere in the message, so the cases give just the
                // distinctive part of each refusal.
                EXPECT_TRUE(problem.why.contains(c.why)) << problem.why.toStdString();
            }
        }
    }
}

// The option lines are read as the run reads them: "JA " prevents no mirror, so a mirroring run of
// a job sharing its backup folder is refused; a version line other than "NEJ" keeps versions.
TEST_F(JobRules, OptionLinesAreReadAsTheRunReadsThem) {
    const QString bak = work("bak");
    for (const QString& d : {work("a"), work("b"), bak})
        testutil::makeDir(d);
    // B is absolute into bak. A, written next, shares that folder.
    testutil::writeJob(path("Listor"), jobOf("B", work("b"), bak, true));
    testutil::JobSpec a = jobOf("A", work("a"), bak, true);
    a.options[1] = "JA ";
    testutil::writeJob(path("Listor"), a);
    const jobrules::JobSet all(path(""));
    // A is read back through JobFiles rather than built from the spec, so the options go through
    // the same parsing a run uses.
    const JobFiles::Job job = JobFiles(path("Listor"), "A").readJob();
    EXPECT_FALSE(job.preventMirror);
    // Two absolute jobs mirroring into one folder would delete each other's copies, so the shared
    // target is refused.
    EXPECT_EQ(jobrules::jobProblem(job, Purpose::RunByHand, all).kind, Kind::SharedTarget);

    struct Case {
        QStringList options, versioning;
        bool absolute, createMain, versions;
    };
    // First row: " 1" is not absolute and "JA " is not create-main, yet a first versioning slot of
    // "JA" turns versioning on. Second row: " NEJ" is not exactly "NEJ", so versioning stays on.
    // Third row: only an exact "NEJ" turns it off.
    const std::vector<Case> cases = {
        {{"NEJ", "NEJ", " 1", "JA ", "NEJ"}, {"JA", "", "", "", ""}, false, false, true},
        {{"NEJ", "NEJ", "1", "JA", "NEJ"}, {" NEJ", "", "", "", ""}, true, true, true},
        {{"NEJ", "NEJ", "1", "NEJ", "NEJ"}, {"NEJ", "", "", "", ""}, true, false, false},
    };
    for (const Case& c : cases) {
        // No folders are needed, since only the option and versioning parsing is checked.
        const JobFiles::Job j = JobFiles::job(path("Listor"), "C", {}, {}, bak, JobFiles::options(c.options),
                                              JobFiles::versioning(c.versioning));
        EXPECT_EQ(j.absolute, c.absolute);
        EXPECT_EQ(j.createMainFolder, c.createMain);
        EXPECT_EQ(j.versioning, c.versions);
    }
}

// The rule book trusts a backup folder that holds another job's source only where the job's own
// rule puts its copies, for every path type.
TEST_F(JobRules, TheRootsTheRuleBookTrustsAreWhereTheJobPutsItsCopies) {
    const QString src = work("src"), bk = work("bk");
    for (const QString& d : {src, bk + "/annat", work("bkB")})
        testutil::makeDir(d);
    struct Case {
        const char* name;
        bool absolute, withName, other; // other: another job's source in the backup folder
    };
    // Only the absolute job without the main folder's name is written without B, so its backup
    // folder holds no other job's source.
    const Case cases[] = {
        {"relative", false, false, true},
        {"absolute with the main folder's name", true, true, true},
        {"absolute", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("Listor")).removeRecursively();
        testutil::writeJob(path("Listor"), jobOf("A", src, bk, c.absolute, c.withName));
        // B is relative, and its source lies inside A's backup folder bk.
        if (c.other)
            testutil::writeJob(path("Listor"), jobOf("B", bk + "/annat", work("bkB")));
        // The trailing separator is removed so the root compares equal to the entries of the
        // trusted list.
        const QString root =
            platform::withoutTrailingSeparator(JobFiles(path("Listor"), "A").readJob().targetRoot(src));
        // Read from the program folder, so it covers the jobs just written to Listor.
        const QStringList trusted = jobrules::trustedBackupFolders(path(""));
        EXPECT_TRUE(trusted.contains(root)) << trusted.join(", ").toStdString();
        // bk itself is trusted only when A's rule puts its copies straight into bk. Where the
        // copies go to a folder below bk, only that folder is trusted, and B's source in bk/annat
        // is not covered.
        EXPECT_EQ(trusted.contains(bk), root == bk);
    }
}

} // namespace
