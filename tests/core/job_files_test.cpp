/*
 * Tests a job kept as numbered files, name.000, name.001 and so on, in a group folder, plus
 * identity and run-memory files. It checks listing, defaults for missing or short files, the
 * schedule format, the outline of another job, and copying, renaming and removing a whole set. It
 * also checks that failing writes leave old files in place. Failures are caught as
 * platform::RunError numbers through errorOf, and faults are injected on chosen paths with
 * platform::injectFault.
 */
#include "core/job_files.h"
#include "core/run_memory.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "support/fixture.h"

#include <cerrno>

namespace {
// Only the name and the three folder fields are set; every other JobSpec field keeps its default.
testutil::JobSpec jobSpec(const QString& name, const QStringList& folders = {},
                          const QStringList& mainFolders = {}, const QString& backup = {}) {
    testutil::JobSpec j;
    j.name = name;
    j.folders = folders;
    j.mainFolders = mainFolders;
    j.backupFolder = backup;
    return j;
}
} // namespace

class JobFilesTest : public ProgramTest {
  protected:
    // The group folder is made anew in SetUp, so each test writes into an existing, empty folder.
    QString group() const { return path("Listor"); }
    void SetUp() override {
        ProgramTest::SetUp();
        testutil::makeDir(group());
    }
    // Returns the RunError's number, or 0 when f returns normally. Any other exception escapes and
    // fails the test.
    static int errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const platform::RunError& e) {
            return e.number;
        }
        return 0;
    }
};

TEST_F(JobFilesTest, ListTakesVisibleJobsInCaseInsensitiveOrder) {
    // These names sort differently by case: byte order would put Arkiv and Zeta before alfa and
    // beta, and case-insensitive order does not.
    for (const char* n : {"beta", "Arkiv", "alfa", "Östen", "Zeta"})
        testutil::writeJob(group(), jobSpec(QString::fromUtf8(n)));
    // None of these may be listed: a name with a leading dot, one with no .000 file, and a
    // four-digit suffix.
    testutil::writeLines(group() + "/.dold.000", {});     // hidden
    testutil::writeLines(group() + "/inte_jobb.001", {}); // no .000
    testutil::writeLines(group() + "/gammal.0001", {});
    EXPECT_EQ(JobFiles::list(group()), (QStringList{"alfa", "Arkiv", "beta", "Zeta", "Östen"}));
    // A missing group folder fails with number 76 rather than giving an empty list.
    EXPECT_EQ(errorOf([&] { JobFiles::list(path("Listor3")); }), 76);
    // The current group is the default folder.
    EXPECT_EQ(JobFiles("alfa").path(3), group() + "/alfa.003");
    EXPECT_TRUE(JobFiles("alfa").exists());
    EXPECT_FALSE(JobFiles("saknas").exists());
}

TEST_F(JobFilesTest, MissingOptionalFilesAreCreatedWithDefaults) {
    JobFiles j(group(), "Jobb");
    j.writeFolders({"/data", "/data/a"});
    j.writeMainFolders({"/data"});
    j.writeBackupFolder("/mnt/usb/Backup");
    const JobFiles::Data d = j.read();
    EXPECT_EQ(d.folders, (QStringList{"/data", "/data/a"}));
    EXPECT_EQ(d.backupFolder, "/mnt/usb/Backup");
    EXPECT_EQ(d.filters.types, "*.*");
    // The optional files are written with CRLF line ends.
    EXPECT_EQ(testutil::readBytes(j.path(3)), QByteArray("*.*\r\n"));
    EXPECT_EQ(testutil::readBytes(j.path(4)), QByteArray("NEJ\r\nNEJ\r\n0\r\nNEJ\r\n"));
    EXPECT_EQ(d.options.rescan, "");
    EXPECT_EQ(d.options.preventMirror, "NEJ");
    EXPECT_EQ(d.options.pathType, "0");
    EXPECT_EQ(d.options.createMainFolder, "NEJ");
    EXPECT_EQ(d.options.ignoreMissingDrive, "");
    EXPECT_TRUE(j.hasFile(5));
    EXPECT_EQ(testutil::readBytes(j.path(5)), QByteArray());
    // No schedule or last-run file exists, so both optionals read empty.
    EXPECT_FALSE(d.schedule);
    EXPECT_FALSE(d.lastRun);
    EXPECT_EQ(d.versioning.on, "NEJ");
    // Only the three optional files were created.
    for (int n : {6, 7, 8, 9, 10})
        EXPECT_FALSE(j.hasFile(n)) << n;
}

TEST_F(JobFilesTest, ShortFilesReadWithTheirDefaultsOrFail) {
    JobFiles j(group(), "Kort");
    testutil::writeJob(group(), jobSpec("Kort"));
    j.writeFile(4, {"JA", "", ""}); // empty lines 2 and 3, no line 4 or 5
    JobFiles::Options o = j.readOptions();
    EXPECT_EQ(o.rescan, "JA");
    EXPECT_EQ(o.preventMirror, "NEJ");
    EXPECT_EQ(o.pathType, "0");
    EXPECT_EQ(o.createMainFolder, "NEJ");
    EXPECT_EQ(o.ignoreMissingDrive, "");

    j.writeFile(3, {"*.doc"});
    EXPECT_EQ(j.readFilters().types, "*.doc");
    // A one-line filter file leaves maxMb empty.
    EXPECT_EQ(j.readFilters().maxMb, "");

    j.writeFile(9, {"JA", "doc", "", "3"}); // line 5 missing
    // Unlike files 3 and 4, these files fail with 62 when lines are missing. An empty filter file
    // also fails, though a missing one was created with defaults.
    EXPECT_EQ(errorOf([&] { j.readVersioning(); }), 62);
    j.writeFile(8, {"a"});
    EXPECT_EQ(errorOf([&] { j.readPrograms(); }), 62);
    j.writeFile(2, {});
    EXPECT_EQ(errorOf([&] { j.readBackupFolder(); }), 62);
    j.writeFile(3, {});
    EXPECT_EQ(errorOf([&] { j.readFilters(); }), 62);
    platform::removeFile(j.path(1));
    // A missing main-folders file fails with number 53.
    EXPECT_EQ(errorOf([&] { j.readMainFolders(); }), 53);
}

TEST_F(JobFilesTest, ScheduleAndLastRun) {
    JobFiles j(group(), "Schema");
    j.writeSchedule({1, 0, "21:30", "0234560", 1});
    // Numbers are written with a space on each side; the time and day string are written as given.
    EXPECT_EQ(testutil::readBytes(j.path(6)), QByteArray(" 1 \r\n 0 \r\n21:30\r\n0234560\r\n 1 \r\n"));
    auto s = j.readSchedule();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->active, 1);
    EXPECT_EQ(s->simulate, 1);
    // Each nonzero digit in the day string marks that day: "0234560" sets days 2 to 6, leaving 1
    // and 7 unset.
    EXPECT_FALSE(s->day(1));
    EXPECT_TRUE(s->day(2));
    EXPECT_FALSE(s->day(7));
    // Plain digits read the same; days in any order; lines 4 and 5 may be missing.
    j.writeFile(6, {"1", "1", "08:00", "0600001"});
    s = j.readSchedule();
    EXPECT_EQ(s->mirror, 1);
    EXPECT_TRUE(s->day(1));
    EXPECT_TRUE(s->day(6));
    EXPECT_FALSE(s->day(2));
    EXPECT_EQ(s->simulate, 0);
    j.writeFile(6, {"1", "0", "08:00"});
    EXPECT_FALSE(j.readSchedule()->hasDays);
    // A first line that is not a number fails with 13.
    j.writeFile(6, {"x", "0", "08:00"});
    EXPECT_EQ(errorOf([&] { j.readSchedule(); }), 13);

    j.writeLastRun({"2026-01-02 03:04", "Manuell"});
    EXPECT_EQ(j.readLastRun()->kind, "Manuell");
    j.writeFile(7, {"2026-01-02 03:04"});
    EXPECT_EQ(j.readLastRun()->when, "2026-01-02 03:04");
    // With only one line, the kind reads empty.
    EXPECT_EQ(j.readLastRun()->kind, "");
}

// What the rule book reads of another job: every folder of its list that does not lie in a main
// folder by its text. A folder reached by ".." or ".", a name that only begins like a main folder,
// and a folder on another disk are read; the main folders' own plain folders are not.
TEST_F(JobFilesTest, AnOutlineReadsOnlyTheFoldersOutsideTheMainFolders) {
    const QString m = "/data/Foton";
    // Fifteen entries are listed, but the whole job reads 14, so the blank line is dropped.
    // Entries with a trailing "/" or a "//" still count as inside Foton, and /srv/B/c lies in the
    // main folder "/srv/B/", which ends in a slash.
    testutil::JobSpec big =
        jobSpec("Stor",
                {m, m + "/2024", m + "/2024/", m + "/Å är ö/ü", m + "/../Annat", m + "//dubbel",
                 m + "/./punkt", m + "/a/..", "/data/Fotoalbum", "/data/Foton2/x", "   ", "/media/usb/Bilder",
                 "/srv/B/c", "/srv/B", "relativ/mapp"},
                {m, "/srv/B/"}, "/backup");
    big.options = {"JA", "NEJ", "1", "JA", "NEJ"};
    big.versioning = {"JA", "", "", "3", "/versioner"};
    testutil::writeJob(group(), big);
    const JobFiles files(group(), "Stor");
    // The identity is made before reading, so the outline's id can be compared with it.
    const QString id = files.ensureId();
    const JobFiles::Job outline = files.readOutline(), whole = files.readJob();
    EXPECT_EQ(outline.folders, QStringList({m + "/../Annat", m + "/./punkt", m + "/a/..", "/data/Fotoalbum",
                                            "/data/Foton2/x", "/media/usb/Bilder", "relativ/mapp"}));
    EXPECT_EQ(whole.folders.size(), 14);
    EXPECT_EQ(outline.mainFolders, whole.mainFolders);
    EXPECT_EQ(outline.backupFolder, "/backup");
    EXPECT_EQ(outline.versionFolder, "/versioner");
    EXPECT_TRUE(outline.absolute && outline.createMainFolder && outline.rescan && outline.versioning);
    EXPECT_EQ(outline.id, id);
    EXPECT_EQ(outline.targetRoot(m), whole.targetRoot(m));
    // A damaged list is refused as a whole reading refuses it.
    files.writeFile(0, {m + "/ok", "/x/" + QString(JobFiles::kLongestLine, 'a')});
    EXPECT_EQ(errorOf([&] { files.readOutline(); }), 75);
    // A too-long line inside a main folder also fails, even though the outline would leave that
    // folder out.
    files.writeFile(0, {m + "/" + QString(JobFiles::kLongestLine, 'a')});
    EXPECT_EQ(errorOf([&] { files.readOutline(); }), 75);
}

TEST_F(JobFilesTest, WholeSetOperationsCarryTheRightFiles) {
    testutil::writeJob(group(), jobSpec("Källa", {"/a"}, {"/a"}, "/b"));
    JobFiles src(group(), "Källa");
    src.writeSchedule({0, 0, "10:00", "0000000", 0});
    src.writeLastRun({"2026-01-02 03:04", "Manuell"});
    src.writeFile(10, {"okänt"});
    RunMemory memory;
    memory.mountRoots = {"/a/Musik"};
    memory.disks = {{"/a/Musik", "enhet 0:44 none tmpfs /"}, {"/a/Foto\tA", "uuid 12-AB /"}};
    memory.write(src);
    // The identity: made once, read back as written; a damaged one reads as none.
    EXPECT_TRUE(src.readId().isEmpty());
    src.writeFile(JobFiles::kIdentity, {"{inte ett id}"});
    EXPECT_TRUE(src.readId().isEmpty());
    // A 36-character identity is made once; the second call returns the same one.
    const QString id = src.ensureId();
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(src.ensureId(), id);
    EXPECT_EQ(src.readJob().id, id);
    EXPECT_EQ(src.read().id, id);

    const QString other = path("Listor2");
    testutil::makeDir(other);
    // The second argument bounds the file numbers carried: with 9, Kopia gets file 9 but not file
    // 10. The final listing shows that Kopia gets no identity or run-memory file either.
    src.copyTo(JobFiles(other, "Källa"), 10);  // copy to another group
    src.copyTo(JobFiles(group(), "Kopia"), 9); // duplicate
    EXPECT_TRUE(JobFiles(other, "Källa").hasFile(10));
    EXPECT_TRUE(JobFiles(group(), "Kopia").hasFile(9));
    EXPECT_FALSE(JobFiles(group(), "Kopia").hasFile(10));
    EXPECT_EQ(testutil::readBytes(JobFiles(other, "Källa").path(7)), testutil::readBytes(src.path(7)));

    // The rename moves file 10, the run memory and the identity, and leaves none of them under the
    // old name.
    src.renameTo(JobFiles(group(), "Nytt"));
    EXPECT_FALSE(src.hasFile(0));
    EXPECT_FALSE(src.hasFile(10));
    EXPECT_FALSE(src.hasFile(RunMemory::kFile));
    EXPECT_TRUE(JobFiles(group(), "Nytt").hasFile(10));
    EXPECT_FALSE(src.hasFile(JobFiles::kIdentity));
    EXPECT_EQ(JobFiles(group(), "Nytt").readId(), id); // a rename keeps the identity
    EXPECT_EQ(RunMemory::read(JobFiles(group(), "Nytt")).mountRoots, memory.mountRoots);
    EXPECT_EQ(RunMemory::read(JobFiles(group(), "Nytt")).disks, memory.disks);
    // The first version, without disks, is read as it stands.
    JobFiles(other, "Källa").writeFile(RunMemory::kFile, {"Tamrel Backup, minne 1", "enhet: /a/Musik"});
    EXPECT_EQ(RunMemory::read(JobFiles(other, "Källa")).mountRoots, QStringList{"/a/Musik"});
    EXPECT_TRUE(RunMemory::read(JobFiles(other, "Källa")).disks.isEmpty());
    // What another version wrote there is nothing remembered.
    JobFiles(other, "Källa").writeFile(RunMemory::kFile, {"/a/Musik"});
    EXPECT_TRUE(RunMemory::read(JobFiles(other, "Källa")).mountRoots.isEmpty());
    EXPECT_EQ(JobFiles(group(), "Nytt").readBackupFolder(), "/b");
    // Renaming to its own name keeps the job.
    JobFiles(group(), "Nytt").renameTo(JobFiles(group(), "Nytt"));
    EXPECT_TRUE(JobFiles(group(), "Nytt").exists());

    JobFiles(group(), "Nytt").remove();
    // Removal leaves Nytt.010 in place; the other files of the old name, Källa, went with the
    // rename.
    EXPECT_EQ(testutil::treeFiles(group()),
              (QStringList{"Kopia.000", "Kopia.001", "Kopia.002", "Kopia.003", "Kopia.004", "Kopia.005",
                           "Kopia.006", "Kopia.007", "Kopia.008", "Kopia.009", "Nytt.010"}));
}

TEST_F(JobFilesTest, FailedCopyDuringRenameKeepsTheOldJob) {
    testutil::writeJob(group(), jobSpec("Gammal", {"/a"}, {"/a"}, "/b"));
    JobFiles old(group(), "Gammal");
    JobFiles neu(group(), "Ny");
    // The new job's file 4 fails with ENOSPC, and the rename then fails with 61 while every
    // checked file of the old job remains.
    platform::injectFault(neu.path(4), ENOSPC);
    EXPECT_EQ(errorOf([&] { old.renameTo(neu); }), 61);
    for (int n : {0, 1, 2, 3, 4, 5, 8, 9})
        EXPECT_TRUE(old.hasFile(n)) << n;
    EXPECT_FALSE(neu.hasFile(4));
}

TEST_F(JobFilesTest, FailedWriteLeavesTheOldFile) {
    testutil::writeJob(group(), jobSpec("J", {"/a"}, {"/a"}, "/gammal"));
    JobFiles j(group(), "J");
    platform::injectFault(j.path(2), ENOSPC);
    EXPECT_EQ(errorOf([&] { j.writeBackupFolder("/ny"); }), 61);
    // The failed write left the old text intact, so the old file was not truncated before the
    // write.
    platform::clearFaults();
    EXPECT_EQ(j.readBackupFolder(), "/gammal");
}
