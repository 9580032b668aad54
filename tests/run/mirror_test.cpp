/*
 * Tests Mirror, which deletes from a job's backup what its main folders no longer hold, and
 * reports through a MirrorView that the tests replace with a recording one. The fixture builds one
 * main folder and a backup of it that holds five leftover files, and it marks every possible
 * target root with the job's record. Each test then changes the trees, the job or the view's
 * hooks, calls sync_förbered, and checks the tree, the Mirror's counters and the lines the view
 * received. Faults, case folding and tree hooks are injected through platform functions.
 * XDG_DATA_HOME points the trash into the work folder.
 */
#include "core/copy_times.h"
#include "mainwindow/main_window.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "run/backup_record.h"
#include "run/mirror.h"
#include "support/fixture.h"
#include "support/mounted.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextEdit>
#include <QUuid>
#include <cerrno>
#include <functional>
#include <optional>

using testutil::treeFiles;
using testutil::writeFile;

namespace {
// Keeps all that the mirror tells it: window lines, log lines, error lines and status texts in
// lists, plus a count of errors and a count of yields. cancelled() turns true once yields reaches
// cancelAfterYields. The default -1 never cancels, and a setting of 3 lets three yields pass
// before the answer is true.
struct TestView : MirrorView {
    QStringList window, run, errors, statuses;
    int errorCount = 0;
    int cancelAfterYields = -1;
    int yields = 0;
    void windowLog(const QString& t) override { window << t; }
    // Adds to the last window line, so the mirror must already have written a window line when it
    // calls this.
    void appendToWindowLog(const QString& t) override { window.last() += t; }
    void runLog(const QString& l) override { run << l; }
    void errorLog(const QStringList& l) override { errors << l; }
    void countError() override { ++errorCount; }
    bool cancelled() override { return cancelAfterYields >= 0 && yields >= cancelAfterYields; }
    void yield() override { ++yields; }
    void setStatus(const QString& s) override { statuses << s; }
};
} // namespace

class MirrorTest : public ProgramTest {
  protected:
    // Each test starts from a relative-path job (absolute false, no folder of its own for the main
    // folder). makeTrees then fills both the source side and the backup side.
    void SetUp() override {
        ProgramTest::SetUp();
        // Touches the main window at the start; the deletion test later reads its system log.
        prog().form<frmmain>();
        main = work("src/Dokument");
        job.job.backupFolder = work("backup");
        job.job.mainFolders = {main};
        job.job.absolute = false;
        job.job.createMainFolder = false;
        job.job.preventMirror = false;
        job.job.id = "8d3c1f52-3a5e-4a55-9a8e-2f8b6c1d0e11";
        job.job.name = "Dokument";
        // root comes from the path settings above. Tests that change absolute or createMainFolder
        // compute their own target root.
        root = job.job.targetRoot(main);
        makeTrees();
    }
    void makeTrees() {
        // The backup is the job's, by its record, whichever path type a test gives the job.
        for (const QString& r : {root, work("backup/"), work("backup/Dokument/")})
            writeFile(r + backuprecord::fileName(), backuprecord::text({job.job.id, job.job.name}));
        // The source holds keep.txt and Brev/brev1.txt. The backup holds those two plus five
        // leftovers: gone.txt (5 bytes), Brev/old.txt, Gammal/a.txt, Gammal/2019/b.txt and
        // Gammal/2019/c.txt (one byte each). That makes five files in two leftover folders, which
        // the deletion counts below start from.
        writeFile(main + "/keep.txt", "k");
        writeFile(main + "/Brev/brev1.txt", "b");
        // This copy differs from its source in content, yet a mirror only deletes and leaves this
        // copy as it is.
        writeFile(root + "keep.txt", "older copy, kept whatever its date");
        writeFile(root + "gone.txt", "12345");
        writeFile(root + "Brev/brev1.txt", "b");
        writeFile(root + "Brev/old.txt", "o");
        writeFile(root + "Gammal/a.txt", "a");
        writeFile(root + "Gammal/2019/b.txt", "b");
        writeFile(root + "Gammal/2019/c.txt", "c");
    }
    QString main, root;
    MirrorJob job;
    TestView view;
};

// In relative mode the target root is the backup folder followed by main's full path. In absolute
// mode main maps to backup/, and with createMainFolder it maps to backup/Dokument/. sourceOf maps
// a backup folder back to its source folder with a trailing slash, and this holds for the target
// root itself too.
TEST_F(MirrorTest, PathsMapBothWaysForEveryPathType) {
    EXPECT_EQ(root, work("backup") + work("src/Dokument") + "/");
    EXPECT_EQ(job.job.sourceOf(root + "Brev"), main + "/Brev/");
    MirrorJob abs = job;
    abs.job.absolute = true;
    EXPECT_EQ(abs.job.targetRoot(main), work("backup") + "/");
    EXPECT_EQ(abs.job.sourceOf(work("backup/Brev")), main + "/Brev/");
    EXPECT_EQ(abs.job.sourceOf(work("backup")), main + "/");
    abs.job.createMainFolder = true;
    EXPECT_EQ(abs.job.targetRoot(main), work("backup/Dokument/"));
    EXPECT_EQ(abs.job.sourceOf(work("backup/Dokument/Brev")), main + "/Brev/");
}

TEST_F(MirrorTest, MirroringDeletesWhatTheSourceNoLongerHasAndLogsIt) {
    // Worked counts: raderade_mappar 2 is Gammal and Gammal/2019, raderade_mappfiler 3 is the
    // files inside them, and raderade_enstaka_filer 2 is gone.txt and Brev/old.txt, 5 in all.
    // mb_raderat is 5+1+1+1+1 = 9 bytes, which the test expects as 9e-6.
    Mirror mirror(view);
    mirror.sync_förbered(job, true, false, false);
    EXPECT_EQ(treeFiles(root), QStringList({"Brev/brev1.txt", "keep.txt"}));
    EXPECT_EQ(testutil::readBytes(root + "keep.txt"), "older copy, kept whatever its date");
    EXPECT_EQ(mirror.raderade_mappar, 2);
    EXPECT_EQ(mirror.raderade_mappfiler, 3);
    EXPECT_EQ(mirror.raderade_enstaka_filer, 2);
    EXPECT_EQ(mirror.raderade_filer_jobb, 5);
    EXPECT_NEAR(mirror.mb_raderat, 9e-6, 1e-9);
    EXPECT_EQ(view.window.first(), " Startar spegling");
    EXPECT_EQ(view.window.last(), " Spegling avslutad (5 filer raderades)");
    // The inner folder is handled before the folder that holds it.
    const int inner = view.run.indexOf("- Raderad mapp för spegling: " + root + "Gammal/2019");
    const int outer = view.run.indexOf("- Raderad mapp för spegling: " + root + "Gammal");
    EXPECT_GE(inner, 0);
    EXPECT_GT(outer, inner);
    EXPECT_TRUE(view.run.contains("- Raderad fil för spegling: " + root + "gone.txt"));
    EXPECT_TRUE(view.statuses.contains("Klar"));
    // The end line also reaches the main window's system log, not only the view.
    const QString sys = prog().form<frmmain>()->txtsyslogg->toPlainText();
    EXPECT_TRUE(sys.contains("Spegling avslutad (5 filer raderades)"));
}

// The record of the times the backup disk did not keep lies at the top of the backup folder: the
// program's own, never mirrored away where a main folder's copies lie there too.
TEST_F(MirrorTest, TheRecordOfUnkeptTimesIsNeverMirroredAway) {
    // In absolute mode the target root is the top of the backup folder, where CopyTimes keeps its
    // record. keep.txt there makes the backup the job's, so the mirror runs: it deletes borta.txt
    // and keeps the record.
    MirrorJob abs = job;
    abs.job.absolute = true;
    const QString top = abs.job.targetRoot(main);
    writeFile(top + CopyTimes::recordName(), "a.txt\t1\t2\t3");
    writeFile(top + "borta.txt", "x");
    writeFile(top + "keep.txt", "k"); // one of the job's copies: the backup is this job's
    Mirror mirror(view);
    mirror.sync_förbered(abs, true, false, false);
    EXPECT_TRUE(QFile::exists(top + CopyTimes::recordName()));
    EXPECT_FALSE(QFile::exists(top + "borta.txt"));
}

TEST_F(MirrorTest, SimulationDeletesNothingAndListsTheLeftovers) {
    const QStringList before = treeFiles(work("backup"));
    Mirror mirror(view);
    // The third argument true simulates. The tree stays unchanged, and each entry that would go is
    // listed in leftovers, folders with a trailing slash and files without one.
    mirror.sync_förbered(job, true, true, false);
    EXPECT_EQ(treeFiles(work("backup")), before);
    EXPECT_TRUE(mirror.leftovers.contains(root + "Gammal/2019/"));
    EXPECT_TRUE(mirror.leftovers.contains(root + "Gammal/"));
    EXPECT_TRUE(mirror.leftovers.contains(root + "gone.txt"));
    EXPECT_TRUE(mirror.leftovers.contains(root + "Brev/old.txt"));
    EXPECT_EQ(view.window.first(), " Startar spegling (simulerad)");
    EXPECT_EQ(view.window.last(), " Spegling avslutad (5 filer kan raderas)");
    EXPECT_TRUE(view.run.contains("- Fil som skulle raderas vid spegling: " + root + "gone.txt"));
}

TEST_F(MirrorTest, VersionFolderAndLinkTargetsOutsideTheBackupAreLeftAlone) {
    job.job.absolute = true;
    job.job.mainFolders = {main};
    job.job.versionFolder = work("backup/Versioner");
    // The version copy lies in the version folder inside the backup and must survive. Länk points
    // outside the backup: the mirror removes the link itself, while precious.txt behind it stays,
    // and so does the backup folder.
    writeFile(work("backup/Versioner/keep[2020-01-01 10;00;00].txt"), "v");
    writeFile(work("backup/Gammal/x.txt"), "x");
    writeFile(work("backup/keep.txt"), "k");
    writeFile(work("outside/precious.txt"), "p");
    QFile::link(work("outside"), work("backup/Länk"));
    Mirror mirror(view);
    mirror.sync_förbered(job, true, false, false);
    EXPECT_TRUE(QFile::exists(work("backup/Versioner/keep[2020-01-01 10;00;00].txt")));
    EXPECT_FALSE(QFileInfo::exists(work("backup/Gammal")));
    EXPECT_FALSE(QFileInfo(work("backup/Länk")).isSymLink());
    EXPECT_EQ(testutil::readBytes(work("outside/precious.txt")), "p");
    EXPECT_TRUE(QFileInfo(work("backup")).isDir());
}

TEST_F(MirrorTest, UnreadableSourceFolderIsNotTakenAsGone) {
    // With EACCES on the source's Brev, the mirror cannot tell what Brev holds. Brev's copies,
    // old.txt among them, stay, and the run counts an error and sets fel_i_jobbet.
    platform::injectFault(main + "/Brev", EACCES);
    Mirror mirror(view);
    mirror.sync_förbered(job, true, false, false);
    EXPECT_TRUE(QFile::exists(root + "Brev/old.txt"));
    EXPECT_TRUE(QFile::exists(root + "Brev/brev1.txt"));
    EXPECT_GE(view.errorCount, 1);
    EXPECT_TRUE(mirror.fel_i_jobbet);
    ASSERT_FALSE(view.errors.isEmpty());
    EXPECT_TRUE(view.errors.join('\n').contains("Fel under spegling, i mapp " + root + "Brev"));
}

// A backup folder the mirror cannot read is one error that says why; what it holds stays.
TEST_F(MirrorTest, AnUnreadableBackupFolderIsOneErrorWithItsCause) {
    // Here the fault is on the backup's Brev and is cleared before the checks. The test expects
    // exactly one error, old.txt kept, and Gammal mirrored away all the same.
    platform::injectFault(root + "Brev", EACCES);
    Mirror mirror(view);
    mirror.sync_förbered(job, true, false, false);
    platform::clearFaults();
    EXPECT_TRUE(QFile::exists(root + "Brev/old.txt"));
    EXPECT_EQ(view.errorCount, 1) << view.errors.join('\n').toStdString();
    const QString errors = view.errors.join('\n');
    EXPECT_TRUE(errors.contains("Fel under spegling, i mapp ")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("Felkod 70 Åtkomst nekad")) << errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root + "Gammal")); // the other folders are mirrored
}

TEST_F(MirrorTest, FailedDeleteIsAnErrorAndNotCountedAsDone) {
    // Deleting gone.txt fails. The file stays, one error is counted, no deletion line is logged
    // for it, and raderade_enstaka_filer counts only Brev/old.txt.
    platform::injectFault(root + "gone.txt", EACCES);
    Mirror mirror(view);
    mirror.sync_förbered(job, true, false, false);
    EXPECT_TRUE(QFile::exists(root + "gone.txt"));
    EXPECT_EQ(mirror.raderade_enstaka_filer, 1); // only Brev/old.txt
    EXPECT_EQ(view.errorCount, 1);
    EXPECT_FALSE(view.run.contains("- Raderad fil för spegling: " + root + "gone.txt"));
}

TEST_F(MirrorTest, CancelStopsBeforeTheNextItemAndStillWritesTheEndLine) {
    // After three yields cancelled() answers true. Gammal/a.txt is never reached and the status
    // never becomes "Klar", yet the end line is still written.
    view.cancelAfterYields = 3;
    Mirror mirror(view);
    mirror.sync_förbered(job, true, false, false);
    EXPECT_TRUE(QFileInfo::exists(root + "Gammal/a.txt"));
    EXPECT_FALSE(view.statuses.contains("Klar"));
    EXPECT_TRUE(view.window.last().startsWith(" Spegling avslutad ("));
}

TEST_F(MirrorTest, PreventedOrMissingCopiesWriteOnlyWhatTheyShould) {
    Mirror mirror(view);
    // With preventMirror set and the second argument false, the job is marked ej_speglat_jobb and
    // the window gets no line. The same Mirror then runs on a main folder that does not exist
    // (src/Annat), which still writes a start line and an end line with 0 deletions.
    job.job.preventMirror = true;
    mirror.sync_förbered(job, false, false, false);
    EXPECT_TRUE(mirror.ej_speglat_jobb);
    EXPECT_TRUE(view.window.isEmpty());
    job.job.preventMirror = false;
    job.job.mainFolders = {work("src/Annat")};
    mirror.sync_förbered(job, true, false, false);
    EXPECT_EQ(view.window, QStringList({" Startar spegling", " Spegling avslutad (0 filer raderades)"}));
}

TEST_F(MirrorTest, AnEntryWhoseKindChangedAtTheSourceIsALeftover) {
    // The source's file became a folder, and a folder became a file, under the same names.
    writeFile(main + "/Rapport/del1.txt", "1");
    // The backup's Rapport is a file where the source now has a folder, and Anteckningar is a
    // folder where the source now has a file. In a simulation both are listed (the folder with a
    // trailing slash) and kept; in a real run both are removed. The source stays untouched either
    // way.
    writeFile(root + "Rapport", "old file");
    writeFile(main + "/Anteckningar", "now a file");
    writeFile(root + "Anteckningar/a.txt", "a");
    for (const bool simulate : {true, false}) {
        SCOPED_TRACE(simulate);
        Mirror mirror(view);
        mirror.sync_förbered(job, true, simulate, false);
        EXPECT_EQ(mirror.leftovers.contains(root + "Rapport"), simulate);
        EXPECT_EQ(mirror.leftovers.contains(root + "Anteckningar/"), simulate);
        EXPECT_EQ(QFileInfo::exists(root + "Rapport"), simulate);
        EXPECT_EQ(QFileInfo::exists(root + "Anteckningar"), simulate);
    }
    EXPECT_TRUE(QFile::exists(main + "/Rapport/del1.txt"));
    EXPECT_TRUE(QFile::exists(main + "/Anteckningar"));
}

// A drive mounted inside a folder the source no longer has: the folder's own files go, each named,
// and so does a link that leads nowhere; the drive and the folders holding it stay, named once
// and counted as one error.
TEST_F(MirrorTest, ADriveBelowTheBackupIsLeftAloneAndEveryDeletedFileIsNamed) {
    testutil::makeDir(root + "Gammal/usb");
    // The folder is made before Mounted is put on it, so the files written afterwards lie on that
    // drive. The mirror deletes Gammal's three own files and Gammal/2019, but keeps Gammal and
    // usb, names usb once as another device and counts one error. The dangling borta.lnk goes as a
    // single file, which makes raderade_enstaka_filer 3.
    testutil::Mounted usb(root + "Gammal/usb");
    writeFile(root + "Gammal/usb/Foton/bild.jpg", "b");
    writeFile(root + "Gammal/usb/doc.txt", "d");
    ASSERT_TRUE(QFile::link(work("finns inte"), root + "borta.lnk"));
    Mirror mirror(view);
    mirror.sync_förbered(job, true, false, false);

    EXPECT_EQ(treeFiles(root + "Gammal"), QStringList({"usb/Foton/bild.jpg", "usb/doc.txt"}));
    EXPECT_FALSE(QFileInfo(root + "borta.lnk").isSymLink());
    const QString named = "FEL: " + root + "Gammal/usb är en annan enhet och lämnades orörd";
    EXPECT_EQ(view.run.count(named), 1);
    EXPECT_EQ(view.errorCount, 1);
    EXPECT_TRUE(mirror.fel_i_jobbet);
    for (const char* file : {"Gammal/a.txt", "Gammal/2019/b.txt", "Gammal/2019/c.txt", "borta.lnk"})
        EXPECT_TRUE(view.run.contains("- Raderad fil för spegling: " + root + file)) << file;
    EXPECT_TRUE(view.run.contains("- Raderad mapp för spegling: " + root + "Gammal/2019"));
    EXPECT_FALSE(view.run.contains("- Raderad mapp för spegling: " + root + "Gammal"));
    EXPECT_EQ(mirror.raderade_mappar, 1);
    EXPECT_EQ(mirror.raderade_mappfiler, 3);
    EXPECT_EQ(mirror.raderade_enstaka_filer, 3); // gone.txt, Brev/old.txt and the link
}

// A folder swapped for a link to the user's files while the mirror works in it: what it deletes
// is never reached through the link.
TEST_F(MirrorTest, AFolderSwappedForALinkMeanwhileIsNeverFollowed) {
    const QString outside = work("hem");
    writeFile(outside + "/old.txt", "the user's");
    writeFile(outside + "/2019/b.txt", "the user's");
    // Renames a folder aside and puts a link to the user's files under its name, in the middle of
    // a run.
    auto swap = [&](const QString& folder) {
        ASSERT_TRUE(QFile::rename(folder, folder + ".flyttad"));
        ASSERT_TRUE(QFile::link(outside, folder));
    };
    // setCurrentName is the hook here. When the mirror names old.txt while it compares Brev, Brev
    // becomes the link. onName is empty until it is set.
    struct TurnView : TestView {
        std::function<void(const QString&)> onName;
        void setCurrentName(const QString& n) override {
            if (onName)
                onName(n);
        }
    } turn;
    // While the files of a folder the source has are compared.
    turn.onName = [&](const QString& name) {
        if (name == "old.txt" && !QFileInfo(root + "Brev").isSymLink())
            swap(root + "Brev");
    };
    // As the folder a deleted folder holds is opened.
    platform::setOwnTreeHook([&](const QString& path) {
        if (path == root + "Gammal/2019" && !QFileInfo(path).isSymLink())
            swap(path);
    });
    Mirror mirror(turn);
    mirror.sync_förbered(job, true, false, false);
    // The hook is cleared before the checks. Both of the user's files must survive, while
    // Gammal/a.txt, which is reached without the link, is gone.
    platform::setOwnTreeHook({});
    EXPECT_EQ(treeFiles(outside), QStringList({"2019/b.txt", "old.txt"}));
    EXPECT_FALSE(QFileInfo::exists(root + "Gammal/a.txt"));
}

// With the trash option, the folder checked is the folder moved: the folder it lies in swapped
// for a link to the user's files after the check moves nothing of theirs.
TEST_F(MirrorTest, TheTrashTakesTheFolderCheckedNotWhereALinkLeadsSince) {
    // The trash goes under xdg/Trash in the work folder, and useTestDataHome resets the data home
    // after the run.
    qputenv("XDG_DATA_HOME", work("xdg").toUtf8());
    const QString outside = work("hem");
    writeFile(outside + "/Gammalt/egen.txt", "the user's");
    writeFile(root + "Brev/Gammalt/x.txt", "x");
    // Without Gammal, the only folder left to delete is Brev/Gammalt, a leftover inside a folder
    // the source keeps.
    QDir(root + "Gammal").removeRecursively(); // the one folder deleted
    struct DeletingView : TestView {
        // deleting turns true at the first "Raderar mapp..." status and stays true. So the hook
        // swaps Brev only once deletion has begun, after Brev/Gammalt was checked.
        bool deleting = false;
        void setStatus(const QString& s) override { deleting = deleting || s == "Raderar mapp..."; }
    } deleting;
    platform::setOwnTreeHook([&](const QString& path) {
        if (deleting.deleting && path == root + "Brev/Gammalt" && !QFileInfo(root + "Brev").isSymLink()) {
            QFile::rename(root + "Brev", root + "Brev.flyttad");
            QFile::link(outside, root + "Brev");
        }
    });
    Mirror mirror(deleting);
    mirror.sync_förbered(job, true, false, true);
    platform::setOwnTreeHook({});
    testutil::useTestDataHome();
    // The user's Gammalt is untouched, x.txt from the checked folder is in the trash, and nothing
    // is left under Brev.flyttad, where the real Brev went.
    EXPECT_EQ(treeFiles(outside), QStringList({"Gammalt/egen.txt"}));
    EXPECT_EQ(testutil::readBytes(work("xdg/Trash/files/Gammalt/x.txt")), "x");
    EXPECT_FALSE(QFileInfo::exists(root + "Brev.flyttad/Gammalt"));
}

// The version folder inside the backup folder, written another way than plainly or reached
// through a link, is still the version folder: its copies stay.
TEST_F(MirrorTest, TheVersionFolderIsKnownHoweverItIsWritten) {
    job.job.absolute = true;
    const QString copy = work("backup/Versioner/keep[2020-01-01 10;00;00].txt");
    ASSERT_TRUE(QFile::link(work("backup"), work("länk")));
    writeFile(work("backup/keep.txt"), "k");
    // Three spellings of the version folder: a doubled slash, a ./ with a trailing slash, and a
    // path through länk, which links to the backup. Each round rewrites the copy and Gammal/x.txt,
    // so every spelling starts from the same tree. keep.txt at the top makes the backup the job's.
    for (const QString& version :
         {work("backup") + "//Versioner", work("backup") + "/./Versioner/", work("länk/Versioner")}) {
        SCOPED_TRACE(version.toStdString());
        writeFile(copy, "v");
        writeFile(work("backup/Gammal/x.txt"), "x");
        job.job.versionFolder = version;
        Mirror mirror(view);
        mirror.sync_förbered(job, true, false, false);
        EXPECT_TRUE(QFile::exists(copy));
        EXPECT_FALSE(QFileInfo::exists(work("backup/Gammal")));
    }
}

// A source folder renamed in letter case only (Bilder to bilder): on a backup disk that ignores
// letter case the copies in Bilder are bilder's and stay, and so does a file renamed the same way;
// what the source no longer has under any spelling still goes. On a disk that tells letter case
// apart, Bilder is a leftover like any other.
TEST_F(MirrorTest, ACaseOnlyRenameOnACaseFoldingDiskKeepsTheCopies) {
    for (const bool folds : {true, false}) {
        SCOPED_TRACE(folds ? "folds" : "tells case apart");
        QDir(main + "/Bilder").removeRecursively();
        QDir(root + "Bilder").removeRecursively();
        writeFile(main + "/bilder/sommar.jpg", "s");
        writeFile(main + "/bilder/vinter.JPG", "v");
        writeFile(root + "Bilder/sommar.jpg", "s");
        writeFile(root + "Bilder/Vinter.jpg", "v");
        writeFile(root + "Bilder/gammal.jpg", "g");
        writeFile(root + "Bilder/Resa/a.jpg", "a");
        // standInCaseFolding makes the backup folder act as a disk that ignores letter case for
        // this round only; it is reset right after the run.
        if (folds)
            platform::standInCaseFolding(work("backup"));
        TestView v;
        Mirror mirror(v);
        mirror.sync_förbered(job, true, false, false);
        platform::standInCaseFolding({});
        // When folding, the backup's Bilder counts as the source's bilder: sommar.jpg stays,
        // Vinter.jpg stays as the copy of vinter.JPG, and gammal.jpg and Resa go. When the disk
        // tells case apart, all of Bilder is a leftover.
        if (folds)
            EXPECT_EQ(treeFiles(root + "Bilder"), QStringList({"Vinter.jpg", "sommar.jpg"}));
        else
            EXPECT_FALSE(QFileInfo::exists(root + "Bilder"));
        EXPECT_EQ(v.errorCount, 0);
    }
}

// With the trash option a link the source no longer has goes as a link, also one that leads
// nowhere (the trash takes no such link): no error at every run.
TEST_F(MirrorTest, ADanglingLinkIsMirroredAwayWithTheTrashOption) {
    qputenv("XDG_DATA_HOME", work("xdg").toUtf8());
    testutil::makeDir(work("xdg"));
    // The dangling länk.txt must be removed as a link under the trash option, with no error, while
    // gone.txt still goes.
    ASSERT_TRUE(QFile::link(work("nowhere"), root + "länk.txt"));
    Mirror mirror(view);
    mirror.sync_förbered(job, true, false, true);
    testutil::useTestDataHome();
    EXPECT_FALSE(QFileInfo(root + "länk.txt").isSymLink());
    EXPECT_EQ(view.errorCount, 0);
    EXPECT_FALSE(QFile::exists(root + "gone.txt"));
}

// A copy killed half-way left the program's own temporary file beside its target: the mirror
// removes it without a word, never counts it and never puts it into the trash. A user's file that
// only looks alike, or a link of such a name, is mirrored as any other.
TEST_F(MirrorTest, TheProgramsOwnLeftoversGoSilently) {
    // Four temporary names the program gives to copies in progress, with and without the "ny-"
    // prefix, at the root, in Brev and in Gammal, which is itself deleted. alike and link only
    // resemble these names.
    const QStringList own = {root + platform::temporaryName("keep.txt", "ny-"),
                             root + "Brev/" + platform::temporaryName("brev1.txt", "ny-"),
                             root + "Brev/" + platform::temporaryName("brev1.txt"),
                             root + "Gammal/" + platform::temporaryName("a.txt", "ny-")};
    const QString alike = root + ".tamrel-ny-keep.txt.Ab12Cd345678";
    const QString link = root + platform::temporaryName("länk.txt", "ny-");
    // c.txt is removed once, so each mode deletes exactly six: gone.txt, Brev/old.txt,
    // Gammal/a.txt, Gammal/2019/b.txt, alike and link.
    QFile::remove(root + "Gammal/2019/c.txt");
    const struct {
        const char* what;
        bool simulate, toTrash;
    } modes[] = {{"deleted", false, false}, {"to the trash", false, true}, {"simulated", true, false}};
    // Each mode rewrites the program's own files, alike, the link and four leftovers, so a mode
    // that deleted them still leaves the next mode the same tree.
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.what);
        for (const QString& p : own)
            writeFile(p, "halv");
        writeFile(alike, "användarens");
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(work("nowhere"), link));
        for (const char* name : {"gone.txt", "Brev/old.txt", "Gammal/a.txt", "Gammal/2019/b.txt"})
            writeFile(root + name, "x");
        qputenv("XDG_DATA_HOME", work("xdg").toUtf8());
        testutil::makeDir(work("xdg"));
        TestView v;
        Mirror mirror(v);
        mirror.sync_förbered(job, true, mode.simulate, mode.toTrash);
        testutil::useTestDataHome();

        // Each file of the program's own stays only in a simulation. Its name never shows up in
        // the run log, in leftovers or in the trash.
        for (const QString& p : own) {
            EXPECT_EQ(QFile::exists(p), mode.simulate) << p.toStdString();
            EXPECT_FALSE(v.run.join('\n').contains(platform::lastPiece(p))) << p.toStdString();
            EXPECT_FALSE(mirror.leftovers.contains(p));
            EXPECT_FALSE(treeFiles(work("xdg")).join('\n').contains(platform::lastPiece(p)));
        }
        EXPECT_EQ(QFile::exists(alike), mode.simulate);
        EXPECT_EQ(QFileInfo(link).isSymLink(), mode.simulate);
        EXPECT_EQ(mirror.raderade_filer_jobb, 6) << v.run.join('\n').toStdString();
        EXPECT_EQ(v.errorCount, 0);
        EXPECT_TRUE(v.run.contains(
            (mode.simulate ? "- Fil som skulle raderas vid spegling: " : "- Raderad fil för spegling: ") +
            alike));
    }
}

// The bound's question stands between the plan and the deletions, for as long as the person takes:
// what changed meanwhile decides. A file the source has again keeps its copy, and a backup no
// longer marked as the job's loses nothing.
TEST_F(MirrorTest, WhatChangesWhileTheBoundIsAskedDecides) {
    // Answers the bound's question with yes, after running meanwhile, which stands for what
    // changes while the person decides.
    struct AskingView : TestView {
        std::function<void()> meanwhile;
        bool confirmLargeDeletion(const QString&) override {
            meanwhile();
            return true;
        }
    };
    const QString record = root + backuprecord::fileName();
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        bool deleted;
    } cases[] = {
        {"a source file back", [&] { writeFile(main + "/gone.txt", "back"); }, true},
        {"the record gone", [&] { QFile::remove(record); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round removes gone.txt from the source, restores the record and rewrites the five
        // leftovers. With the 12 Borta files the mirror would delete 17 of 19 files, so the
        // question is asked. A source file that is back saves gone.txt, leaving 5+12-1 = 16
        // deleted; with the record gone, nothing is deleted.
        QFile::remove(main + "/gone.txt");
        writeFile(record, backuprecord::text({job.job.id, job.job.name}));
        for (const char* name :
             {"gone.txt", "Brev/old.txt", "Gammal/a.txt", "Gammal/2019/b.txt", "Gammal/2019/c.txt"})
            writeFile(root + name, "x");
        for (int k = 0; k < 12; ++k)
            writeFile(root + QStringLiteral("Borta/f%1.txt").arg(k), "x");
        AskingView v;
        v.meanwhile = c.meanwhile;
        Mirror mirror(v);
        mirror.sync_förbered(job, true, false, false);
        EXPECT_TRUE(QFile::exists(root + "gone.txt"));
        EXPECT_EQ(QFileInfo::exists(root + "Borta"), !c.deleted);
        EXPECT_EQ(QFileInfo::exists(root + "Brev/old.txt"), !c.deleted);
        EXPECT_EQ(v.run.contains("Inget raderades i: " + platform::withoutTrailingSeparator(root)),
                  !c.deleted);
        EXPECT_EQ(mirror.raderade_filer_jobb, c.deleted ? 16 : 0);
    }
}

// The scan keeps the files of a bounded number for the plan; a folder past that bound is read at
// its turn, and every folder is compared all the same.
TEST_F(MirrorTest, AMirrorOfMoreFilesThanItsScanKeepsComparesEveryFolder) {
    // kMany empty files with names padded to five digits go under Many in both trees, so only
    // stale.txt differs there. By the test's comment, Many holds more files than the scan keeps
    // for the plan.
    constexpr int kMany = 16400;
    QDir().mkpath(main + "/Many");
    QDir().mkpath(root + "Many");
    for (int i = 0; i < kMany; ++i) {
        const QByteArray name = QStringLiteral("/f%1.txt").arg(i, 5, 10, QChar('0')).toUtf8();
        for (const QString& folder : {main + "/Many", root + "Many"}) {
            QFile f(folder + QString::fromUtf8(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    writeFile(root + "Many/stale.txt", "s");
    writeFile(main + "/Zeta/z.txt", "z");
    writeFile(root + "Zeta/z.txt", "z");
    writeFile(root + "Zeta/stale.txt", "s");
    Mirror mirror(view);
    mirror.sync_förbered(job, true, false, false);
    EXPECT_FALSE(QFileInfo::exists(root + "Many/stale.txt"));
    EXPECT_FALSE(QFileInfo::exists(root + "Zeta/stale.txt"));
    EXPECT_FALSE(QFileInfo::exists(root + "gone.txt"));
    EXPECT_FALSE(QFileInfo::exists(root + "Gammal"));
    EXPECT_TRUE(QFileInfo::exists(root + "Zeta/z.txt"));
    // count() includes . and .., hence the minus two: every one of the kMany copies stays.
    EXPECT_EQ(QDir(root + "Many").count() - 2, uint(kMany));
    // The four single files are Many/stale.txt, Zeta/stale.txt, gone.txt and Brev/old.txt. Zeta
    // shows that a folder besides the big one is compared too.
    EXPECT_EQ(mirror.raderade_enstaka_filer, 4);
}

// What a mirror may delete in a main folder's backup, and why not: each verdict, with what it
// deletes there (the leftovers, some of them, or nothing) and the words it says.
TEST_F(MirrorTest, EachVerdictDeletesWhatItAllowsAndSaysWhy) {
    using Kind = MirrorVerdict::Kind;
    // The fixture's job, restored before each row.
    const MirrorJob plain = job;
    // The target root without its trailing slash, as the log lines write it.
    const QString at = platform::withoutTrailingSeparator(root);
    // mirrored is the backup after a full mirror. gammalKept is that plus Gammal, for rows that
    // keep Gammal out of the mirror.
    const QStringList mirrored = {"Brev/brev1.txt", "keep.txt"};
    const QStringList gammalKept = {"Brev/brev1.txt", "Gammal/2019/b.txt", "Gammal/2019/c.txt",
                                    "Gammal/a.txt", "keep.txt"};
    // held builds the log line for a main folder held back; missing builds the line for a folder
    // that is missing or not connected.
    auto held = [&](const QString& reason) {
        return "FEL: Huvudmappen speglades inte, eftersom " + reason + ": " + main;
    };
    auto missing = [&](const QString& why, const QString& folder) {
        return "FEL: Mappen saknas eller är inte ansluten (" + why + ") och speglades inte: " + folder;
    };
    const QString nothing = "Inget raderades i: " + at;
    const QString wayOut =
        "Så släpper du fram speglingen: kör jobbet en gång för hand med Spegla ikryssat och "
        "svara Ja på frågan om att radera. Till dess raderas inget i den här backupen.";
    // A disk that is not there: its folder in /mnt does not exist.
    const QString noDisk = "/mnt/tamrel-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/Dokument";
    // Holds the mount that the OtherMount row puts on the target root; it is reset after each row.
    std::optional<testutil::Mounted> mounted;
    struct Row {
        Kind kind;
        const char* what;
        std::function<void(MirrorJob&, Mirror&)> setUp;
        // The expected verdict for the main folder, the row's setUp, the tree expected afterwards,
        // the lines expected, and the verdicts expected for folders below the root.
        std::optional<QStringList> left; // what the backup holds after; none: all it held before
        QStringList said;                // lines of log.txt, or (starting with a blank) of the window
        QList<Kind> below = {};          // the verdicts on folders below the root
    };
    const Row rows[] = {
        {Kind::Mirror,
         "the job's backup",
         [](MirrorJob&, Mirror&) {},
         mirrored,
         {" Spegling avslutad (5 filer raderades)"}},
        {Kind::NotMirrored,
         "the job's option",
         [](MirrorJob& j, Mirror&) { j.job.preventMirror = true; },
         {},
         {}},
        {Kind::NotApproved,
         "a backup folder replaced",
         [&](MirrorJob& j, Mirror&) { j.approved = platform::folderId(work("src")); },
         {},
         {"FEL: Backupmappen är inte längre samma mapp som när körningen startade och speglades inte: " +
          work("backup")}},
        {Kind::Refused,
         "refused by the check",
         [&](MirrorJob& j, Mirror&) { j.refusedMains = {main}; },
         {},
         {}},
        {Kind::NoCopy,
         "a link where the copy should be",
         [&](MirrorJob&, Mirror&) {
             // The copy moves to elsewhere and a link takes its place. The verdict is NoCopy, and
             // nothing is done through the link.
             ASSERT_TRUE(QDir().rename(at, work("elsewhere")));
             ASSERT_TRUE(QFile::link(work("elsewhere"), at));
         },
         {},
         {}},
        {Kind::OtherMount,
         "another disk at the copy",
         [&](MirrorJob&, Mirror&) {
             // A mount on the target root itself; x.txt is written after it, so it lies on that
             // mount.
             mounted.emplace(at);
             writeFile(root + "Gammal/x.txt", "x");
         },
         {},
         {"FEL: " + at + " är en annan enhet och lämnades orörd"}},
        {Kind::InVersionFolder,
         "the copy in the version folder",
         [&](MirrorJob& j, Mirror&) { j.job.versionFolder = work("backup") + work("src"); },
         {},
         {}},
        {Kind::DiskMissing,
         "the main folder's disk not there",
         [&](MirrorJob& j, Mirror&) {
             // The main folder is now noDisk, and its target root gets a record and gammal.txt, so
             // there is a backup of the job with a leftover in it that must stay.
             j.job.mainFolders = {noDisk};
             const QString r = j.job.targetRoot(noDisk);
             writeFile(r + backuprecord::fileName(), backuprecord::text({j.job.id, j.job.name}));
             writeFile(r + "gammal.txt", "g");
         },
         {},
         {}},
        {Kind::SourceMissing,
         "the main folder gone",
         [&](MirrorJob&, Mirror&) { QDir(main).removeRecursively(); },
         {},
         {" FEL: Mappen finns inte på den här datorn och kan inte speglas (" + main + ")"}},
        {Kind::SourceUnreadable,
         "the main folder unreadable",
         [&](MirrorJob&, Mirror&) { platform::injectFault(main, EACCES); },
         {},
         {held("den inte kunde läsas"), nothing}},
        {Kind::FoldersMissing,
         "a folder the copy cannot find",
         [&](MirrorJob&, Mirror& m) { m.setMissingFolders({main + "/Brev"}); },
         {},
         {held("mappar i den saknas"), nothing}},
        {Kind::SourceEmptied,
         "the main folder emptied",
         [&](MirrorJob&, Mirror&) {
             // Everything in main is removed, so the whole main folder is held back as
             // SourceEmptied.
             QDir(main + "/Brev").removeRecursively();
             QFile::remove(main + "/keep.txt");
         },
         {},
         {held("den är tom men dess backup innehåller filer"), nothing}},
        {Kind::Mirror,
         "a folder below it emptied",
         [&](MirrorJob&, Mirror&) { QFile::remove(main + "/Brev/brev1.txt"); },
         QStringList{"Brev/brev1.txt", "Brev/old.txt", "keep.txt"},
         {missing("den är tom men dess backup innehåller filer", main + "/Brev"),
          "Inget raderades i: " + root + "Brev"}},
        {Kind::NotTheJobs,
         "a backup with no record of the job",
         [&](MirrorJob&, Mirror&) { QFile::remove(root + backuprecord::fileName()); },
         {},
         {held("dess backup inte är märkt som jobbets"), nothing}},
        {Kind::NoLongerTheJobs,
         "the record gone since the check",
         [&](MirrorJob& j, Mirror&) {
             // The record is removed, but ownRoots says at was the job's at the check, which gives
             // NoLongerTheJobs rather than NotTheJobs.
             QFile::remove(root + backuprecord::fileName());
             j.ownRoots = {at};
         },
         {},
         {held("dess backup inte längre är märkt som jobbets"), nothing}},
        {Kind::LeftOut,
         "the main folder left out",
         [&](MirrorJob&, Mirror& m) { m.setLeftOut({main}); },
         {},
         {}},
        {Kind::Mirror,
         "a folder below it left out",
         [&](MirrorJob&, Mirror& m) { m.setLeftOut({main + "/Gammal"}); },
         gammalKept,
         {},
         {Kind::LeftOut}},
        {Kind::UnmountedRoot,
         "a disk root not mounted now",
         [&](MirrorJob& j, Mirror&) { j.mountRoots = {main}; },
         {},
         {missing("den var en egen enhet vid jobbets förra körning", main), nothing}},
        {Kind::Mirror,
         "a disk root below it not mounted now",
         [&](MirrorJob& j, Mirror&) { j.mountRoots = {main + "/Gammal"}; },
         gammalKept,
         {missing("den var en egen enhet vid jobbets förra körning", main + "/Gammal"),
          "Inget raderades i: " + root + "Gammal"},
         {Kind::UnmountedRoot}},
        {Kind::OverBound,
         "more than half of the backup",
         [&](MirrorJob&, Mirror&) {
             // Twelve more files give 7+12 = 19 in the backup, of which 5+12 = 17 would go. That
             // is more than half, so nothing is deleted. HeldBefore's 5 of 7 are the fixture's
             // leftovers alone.
             for (int k = 0; k < 12; ++k)
                 writeFile(root + QStringLiteral("Borta/f%1.txt").arg(k), "x");
         },
         {},
         {held("speglingen skulle ha raderat 17 av 19 filer i dess backup, mer än hälften"), nothing,
          wayOut}},
        {Kind::HeldBefore,
         "held at an earlier run",
         [&](MirrorJob& j, Mirror&) { j.heldRoots = {at}; },
         {},
         {held("en tidigare spegling av den hölls tillbaka och inte har godkänts (speglingen skulle ha "
               "raderat 5 av 7 filer i dess backup)"),
          nothing, wayOut}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row rebuilds the work trees and restores the job, then uses a new view and a new
        // mirror before its setUp.
        for (const char* folder : {"src", "backup", "elsewhere"})
            QDir(work(folder)).removeRecursively();
        job = plain;
        makeTrees();
        TestView v;
        Mirror mirror(v);
        row.setUp(job, mirror);
        // Read after setUp, since DiskMissing changes the main folder; before is then the tree a
        // verdict that deletes nothing must leave as it is.
        const QString target = job.job.targetRoot(job.job.mainFolders.value(0));
        const QStringList before = treeFiles(target);
        mirror.sync_förbered(job, true, false, false);
        platform::clearFaults();
        // One main folder gives one verdict; its below list is compared in order.
        ASSERT_EQ(mirror.verdicts.size(), 1u);
        EXPECT_EQ(mirror.verdicts[0].kind, row.kind);
        QList<Kind> below;
        for (const MirrorVerdict& b : mirror.verdicts[0].below)
            below << b.kind;
        EXPECT_EQ(below, row.below);
        EXPECT_EQ(treeFiles(target), row.left.value_or(before));
        // A line that starts with a space is a window line; any other line is a log line.
        for (const QString& line : row.said)
            EXPECT_TRUE(line.startsWith(' ') ? v.window.contains(line) : v.run.contains(line))
                << line.toStdString() << "\n"
                << v.run.join('\n').toStdString();
        // A row that expects no lines must count no error and must log no "Inget raderades".
        if (row.said.isEmpty()) {
            EXPECT_EQ(v.errorCount, 0) << v.run.join('\n').toStdString();
            EXPECT_FALSE(v.run.join('\n').contains("Inget raderades")) << v.run.join('\n').toStdString();
        }
        // Ends the OtherMount row's mount before the next row clears the folders.
        mounted.reset();
    }
}
