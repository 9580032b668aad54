/*
 * Tests the check that each selected job's backup folder can take a file, through entryNamesDrive
 * on its own, writeTestFile, and provskriv_tillbackupmapp run over progress.jobs. The fixture
 * makes work("media") a parent of volumes and leaves work("media/usb") an empty folder, so a
 * backup folder below it counts as lying on a volume that is not there, while work("ok") is an
 * ordinary writable folder. Each test builds its jobs with the job helper, runs the check, then
 * reads which jobs are still selected, the entries in listsaknadenhet, and the error counters
 * antalfel and imgerr.
 */
#include "engine_support.h"
#include "run/test_write.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/mount.h>

// An entry belongs to a volume only when the volume's path appears in it as whole path pieces:
// /mnt/usb matches its own missing-volume line and a backup folder below it, but not /mnt/usb2,
// whose name only begins the same way; a network share path also counts as a volume.
TEST(TestWriteDrives, AnEntryNamesAWholeVolumeOnly) {
    EXPECT_TRUE(entryNamesDrive("FEL: Enhet /mnt/usb saknas.", "/mnt/usb"));
    EXPECT_TRUE(entryNamesDrive("FEL: Backupmappen /mnt/usb/Backup saknas för jobb ''A''.", "/mnt/usb"));
    EXPECT_FALSE(entryNamesDrive("FEL: Enhet /mnt/usb2 saknas.", "/mnt/usb"));
    EXPECT_TRUE(entryNamesDrive("Enhet //server/dela/backup saknas.", "//server/dela/backup"));
}

class TestWriteTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        platform::addVolumeParent(work("media"));
        testutil::makeDir(work("media/usb")); // unplugged: an empty mount folder
        testutil::makeDir(work("ok"));
    }
    // Builds a selected FakeJob whose setup lambda sets the record's backup folder and
    // txtignorerasaknadenhet and only then calls readChoices; the lambda captures its arguments by
    // value, so it stays valid after the helper returns.
    FakeJob job(const QString& name, const QString& folder, const QString& ignore = "NEJ") {
        return FakeJob{name, true, [=](CurrentJobRecord* m) {
                           m->txtbackupmapp = folder;
                           m->txtignorerasaknadenhet = ignore;
                           m->readChoices();
                       }};
    }
};

// Job B starts unselected and stays that way. The file already in the folder survives, while the
// test file written during the check is gone afterwards, and the progress target folder stays
// empty.
TEST_F(TestWriteTest, AWritableFolderKeepsItsJobAndNoTestFile) {
    testutil::writeFile(work("ok/behåll.txt"), "x");
    progress.jobs = {job("A", work("ok")), job("B", work("ok"))};
    progress.jobs[1].selected = false;
    engine->provskriv_tillbackupmapp();
    EXPECT_TRUE(progress.jobs[0].selected);
    EXPECT_FALSE(progress.jobs[1].selected);
    EXPECT_EQ(testutil::treeFiles(work("ok")), QStringList({"behåll.txt"}));
    EXPECT_TRUE(engine->listsaknadenhet.isEmpty());
    EXPECT_EQ(engine->antalfel, 0);
    EXPECT_EQ(progress.windowLines, QStringList({" Provskriver till backupmappar..."}));
    EXPECT_TRUE(progress.targetFolder.isEmpty());
}

// Both jobs lose their selection, but their folders lie on one absent volume, so it is reported
// once: one entry in listsaknadenhet and one in antalfel, and nothing is created in the empty
// mount folder.
TEST_F(TestWriteTest, TwoJobsOnOneMissingVolumeGiveOneEntryAndOneError) {
    progress.jobs = {job("A", work("media/usb/Backup")), job("B", work("media/usb/Annan"))};
    engine->provskriv_tillbackupmapp();
    EXPECT_FALSE(progress.jobs[0].selected);
    EXPECT_FALSE(progress.jobs[1].selected);
    EXPECT_EQ(engine->listsaknadenhet, QStringList({"FEL: Enhet " + work("media/usb") + " saknas."}));
    EXPECT_EQ(engine->antalfel, 1);
    EXPECT_TRUE(engine->imgerr);
    EXPECT_TRUE(engine->fel_i_jobbet);
    EXPECT_TRUE(QDir(work("media/usb")).isEmpty()); // nothing written onto the system disk
}

// With "JA" as the third argument, the same absent volume is listed without the "FEL: " prefix,
// adds no error and sets no imgerr, yet the jobs are still deselected.
TEST_F(TestWriteTest, IgnoringAMissingVolumeIsANoteWithoutError) {
    progress.jobs = {job("A", work("media/usb/Backup"), "JA"), job("B", work("media/usb/X"), "JA")};
    engine->provskriv_tillbackupmapp();
    EXPECT_FALSE(progress.jobs[0].selected);
    EXPECT_EQ(engine->listsaknadenhet, QStringList({"Enhet " + work("media/usb") + " saknas."}));
    EXPECT_EQ(engine->antalfel, 0);
    EXPECT_FALSE(engine->imgerr);
}

// A folder missing on a drive that is present counts as an error even under "JA". An empty folder
// and the relative "Backup" count as missing too, and the last two checks show that no test file
// was written relative to the working directory or at the root.
TEST_F(TestWriteTest, AMissingFolderOnAPresentDriveIsAnErrorEvenWhenIgnored) {
    progress.jobs = {job("A", work("saknas")), job("B", work("saknas2"), "JA"), job("C", ""),
                     job("D", "Backup")};
    engine->provskriv_tillbackupmapp();
    for (const FakeJob& j : progress.jobs)
        EXPECT_FALSE(j.selected);
    EXPECT_EQ(engine->listsaknadenhet,
              QStringList({"FEL: Backupmappen " + work("saknas") + " saknas för jobb ''A''.",
                           "FEL: Backupmappen " + work("saknas2") + " saknas för jobb ''B''.",
                           "FEL: Backupmappen  saknas för jobb ''C''.",
                           "FEL: Backupmappen Backup saknas för jobb ''D''."}));
    EXPECT_EQ(engine->antalfel, 4);
    EXPECT_FALSE(QFile::exists("Backup/" + testFileName()));
    EXPECT_FALSE(QFile::exists("/" + testFileName()));
}

// A and B name the same volume, and B's error line takes the place of A's note, so only one line
// remains for it. C's folder carries an injected EACCES, so its write fails, adding a second entry
// and a line in unwritableJobs, for an antalfel of 2.
TEST_F(TestWriteTest, AnErrorEntryReplacesANoteForTheSameVolumeAndAFaultFailsTheWrite) {
    testutil::makeDir(work("ok/låst"));
    platform::injectFault(work("ok/låst"), EACCES);
    progress.jobs = {job("A", work("media/usb/Backup"), "JA"), job("B", work("media/usb/Backup")),
                     job("C", work("ok/låst"))};
    engine->provskriv_tillbackupmapp();
    EXPECT_EQ(engine->listsaknadenhet,
              QStringList({"FEL: Enhet " + work("media/usb") + " saknas.",
                           "FEL: Det gick inte att skriva i backupmappen " + work("ok/låst") +
                               " för jobb ''C'' (Felkod 70 Åtkomst nekad)."}));
    EXPECT_EQ(engine->unwritableJobs.last(),
              "Det gick inte att skriva i backupmappen " + work("ok/låst") + " för jobbet C.");
    EXPECT_EQ(engine->antalfel, 2);
}

// The test file's name already holds a link to another file; the write still succeeds, the linked
// file keeps its bytes, and what stands at that name afterwards is not a link.
TEST_F(TestWriteTest, ALinkNamedLikeTheTestFileIsNotWrittenThrough) {
    testutil::writeFile(work("viktig.txt"), "rör ej");
    ASSERT_TRUE(QFile::link(work("viktig.txt"), work("ok/" + testFileName())));
    EXPECT_TRUE(writeTestFile(work("ok")));
    EXPECT_EQ(testutil::readBytes(work("viktig.txt")), "rör ej");
    EXPECT_FALSE(QFileInfo(work("ok/" + testFileName())).isSymLink());
}

// A disk mounted read-only is a backup folder that is there but takes no file.
TEST_F(TestWriteTest, AReadOnlyDiskIsSaidToRefuseWritingNotToBeMissing) {
    testutil::makeDir(work("skrivskyddad"));
    const QByteArray at = QFile::encodeName(work("skrivskyddad"));
    // Mounting needs rights the test process may lack, so the test is skipped rather than failed
    // when mount returns nonzero.
    if (::mount("none", at.constData(), "tmpfs", MS_RDONLY, nullptr) != 0)
        GTEST_SKIP() << "this machine does not let the test mount a disk";
    progress.jobs = {job("A", work("skrivskyddad"))};
    engine->provskriv_tillbackupmapp();
    ::umount2(at.constData(), MNT_DETACH);
    // The disk is detached before the checks, so a failing EXPECT leaves no mount behind. A
    // read-only disk yields the write-refused entry, not a missing-folder one.
    EXPECT_FALSE(progress.jobs[0].selected);
    EXPECT_EQ(engine->listsaknadenhet,
              QStringList({"FEL: Det gick inte att skriva i backupmappen " + work("skrivskyddad") +
                           " för jobb ''A'' (Felkod 70 Åtkomst nekad)."}));
    EXPECT_EQ(engine->antalfel, 1);
}
