/*
 * Tests two result windows. The first is the simulated-backup window, whose rows pair a source
 * with a target and are copied by "Kopiera alla" or "Kopiera markerade". The second is the
 * leftover window, which deletes listed folders and files from a job's backup folder. Each fixture
 * loads the main form before the window under test, and the tests drive the windows only through
 * their click handlers. They then check the files in the work folder, the window's labels and log
 * panes, the main form's system log, and the block written to log.txt on closing. Swap, own-tree
 * and trash hooks and injected faults let a test race a save against a copy or fail one chosen
 * write; each test clears its hook right after the click.
 */
#include "core/error_dialog.h"
#include "mainwindow/main_window.h"
#include "mainwindow/settings_window.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/own_tree.h"
#include "run/backup_record.h"
#include "run/backup_window.h"
#include "run/leftover_window.h"
#include "run/simulation_window.h"
#include "support/fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

using testutil::readLines;
using testutil::writeFile;

// Fixture for the simulated-backup window; old and fresh lie years apart, so whichever side is
// newer decides whether a changed file is copied.
class SimulationWindowTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The main form is loaded first; tests read its system log for the errors the window
        // reports there.
        prog().form<frmmain>();
        w = prog().form<frmsimuleradbackup>();
    }
    frmsimuleradbackup* w = nullptr;
    const QDateTime old = QDateTime(QDate(2020, 1, 1), QTime(10, 0, 0));
    const QDateTime fresh = QDateTime(QDate(2024, 1, 1), QTime(10, 0, 0));
};

TEST_F(SimulationWindowTest, CopyAllCopiesNewAndChangedFilesAndWritesTheResultBlock) {
    writeFile(work("src/a.txt"), "aaa", fresh);
    writeFile(work("src/sub/b.txt"), "bbbb", fresh);
    writeFile(work("src/c.txt"), "new content", fresh);
    writeFile(work("dst/c.txt"), "old", old);
    // A "+ " prefix on both texts marks a new file; the unprefixed pair below is a changed file,
    // since dst/c.txt already exists with the older time.
    w->addEntry("+ " + work("src/a.txt"), "+ " + work("dst/a.txt"));
    w->addEntry("+ " + work("src/sub/b.txt"), "+ " + work("dst/sub/b.txt"));
    w->addEntry(work("src/c.txt"), work("dst/c.txt"));

    w->cmdkopieraalla_Click();

    // List2 holds the targets in step with List1's rows, so both must empty together.
    EXPECT_EQ(w->List1->count(), 0);
    EXPECT_TRUE(w->List2.isEmpty());
    EXPECT_EQ(testutil::readBytes(work("dst/a.txt")), "aaa");
    EXPECT_EQ(testutil::readBytes(work("dst/sub/b.txt")), "bbbb");
    EXPECT_EQ(testutil::readBytes(work("dst/c.txt")), "new content");
    // The copy keeps the source's modification time rather than the time of copying.
    EXPECT_EQ(testutil::mtimeOf(work("dst/c.txt")), fresh.toSecsSinceEpoch());
    EXPECT_EQ(w->lblantalnya->text(), "2");
    EXPECT_EQ(w->lblantaländrade->text(), "1");
    const QString log = w->txtlogg->toPlainText();
    // The created folder is logged with its trailing slash.
    EXPECT_TRUE(log.contains("Skapade mappen " + work("dst/sub/"))) << log.toStdString();
    EXPECT_TRUE(log.contains("+ " + work("dst/a.txt")));
    EXPECT_TRUE(w->txtlogg2->toPlainText().startsWith("Resultat:\nNya filer: 2\nÄndrade filer: 1\n"));
    // The info line counts what is still listed, so after a full copy every figure is zero.
    EXPECT_EQ(w->lblinfo->text(), "0 filer kan kopieras. 0 nya, 0 ändrade.");

    // Closing writes the result block: a blank line, the heading and the copied list, then five
    // summary lines at the end, with the data amount in MB using a decimal comma.
    w->cmdstäng_Click();
    const QStringList lines = readLines(path("log.txt"));
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Resultat av manuell backup från simulerad backuplogg");
    EXPECT_EQ(lines[2], "Följande filer kopierades:");
    EXPECT_EQ(lines[lines.size() - 5], "  Nya filer: 2");
    EXPECT_EQ(lines[lines.size() - 4], "  Ändrade filer: 1");
    EXPECT_EQ(lines[lines.size() - 3], "  Skyddade filer: 0");
    EXPECT_EQ(lines[lines.size() - 2], "  Datamängd: 0,00 MB");
    EXPECT_EQ(lines[lines.size() - 1], "  Felantal: 0");
}

TEST_F(SimulationWindowTest, NothingMarkedOrNothingCopiedChangesNothing) {
    // On an empty list the click must be a no-op, leaving the log pane with only its heading line.
    w->cmdkopieraalla_Click(); // empty list
    w->addEntry("+ " + work("src/a.txt"), "+ " + work("dst/a.txt"));
    w->cmdkopieramarkerad_Click(); // nothing marked
    EXPECT_EQ(w->List1->count(), 1);
    EXPECT_EQ(w->txtlogg->toPlainText(), "Följande filer kopierades:");
    // The source is gone: an error, the entry still leaves the list, and closing writes no block.
    w->cmdkopieraalla_Click();
    EXPECT_EQ(w->List1->count(), 0);
    EXPECT_EQ(w->lblantalfel->text(), "1");
    // The missing source surfaces as error code 53 in the main form's system log and counts as one
    // error in the window.
    EXPECT_TRUE(prog().form<frmmain>()->txtsyslogg->toPlainText().contains("FEL! Felkod 53"));
    w->cmdstäng_Click();
    // With nothing copied, closing leaves log.txt unwritten.
    EXPECT_FALSE(QFile::exists(path("log.txt")));
}

TEST_F(SimulationWindowTest, NewerCopyInTheBackupIsNotOverwrittenByAnOlderSource) {
    writeFile(work("src/c.txt"), "older", old);
    writeFile(work("dst/c.txt"), "changed since the simulation", fresh);
    // The target is newer than the source, so the copy rule by time keeps the backup's copy and
    // counts nothing as changed.
    w->addEntry(work("src/c.txt"), work("dst/c.txt"));
    w->cmdkopieraalla_Click();
    EXPECT_EQ(testutil::readBytes(work("dst/c.txt")), "changed since the simulation");
    EXPECT_EQ(w->lblantaländrade->text(), "0");
}

// The user saves a file while "Kopiera alla" copies over it: the save lands after the copy's last
// look, just before the copy takes its place. It is kept, and the entry is named as not copied.
TEST_F(SimulationWindowTest, AFileSavedDuringItsCopyIsKept) {
    writeFile(work("src/ny.txt"), "källa", fresh);
    writeFile(work("src/ändrad.txt"), "källa", fresh);
    writeFile(work("dst/ändrad.txt"), "gammal", old);
    w->addEntry("+ " + work("src/ny.txt"), "+ " + work("dst/ny.txt"));
    w->addEntry(work("src/ändrad.txt"), work("dst/ändrad.txt"));
    // The hook runs just before the copy replaces the target; it writes a sibling file and renames
    // it over the target, so the target changes between the copy's check and its swap.
    platform::setSwapHook([](const QString&, const QString& target) {
        writeFile(target + ".sparas", "sparad nu");
        ASSERT_EQ(::rename(QFile::encodeName(target + ".sparas").constData(),
                           QFile::encodeName(target).constData()),
                  0);
    });
    w->cmdkopieraalla_Click();
    // The hook is cleared so no later test sees a save injected into its copies.
    platform::setSwapHook({});

    const QString log = w->txtlogg->toPlainText();
    for (const char* name : {"ny.txt", "ändrad.txt"}) {
        const QString target = work(QStringLiteral("dst/") + name);
        EXPECT_EQ(testutil::readBytes(target), "sparad nu") << name;
        EXPECT_TRUE(log.contains(
            "FEL: filen kopierades inte, eftersom målfilen ändrades under kopieringen. (" + target + ")"))
            << log.toStdString();
    }
    // Only the two names remain in dst, so the copy left no temporary file beside either target.
    EXPECT_EQ(testutil::treeFiles(work("dst")), QStringList({"ny.txt", "ändrad.txt"}));
    // Neither file counts as new or changed; both count as errors.
    EXPECT_EQ(w->lblantalnya->text(), "0");
    EXPECT_EQ(w->lblantaländrade->text(), "0");
    EXPECT_EQ(w->lblantalfel->text(), "2");
}

TEST_F(SimulationWindowTest, DiskFullStopsThePassAndKeepsTheRemainingEntries) {
    writeFile(work("src/a.txt"), "a", fresh);
    writeFile(work("src/b.txt"), "b", fresh);
    writeFile(work("src/c.txt"), "c", fresh);
    w->addEntry("+ " + work("src/a.txt"), "+ " + work("dst/a.txt"));
    w->addEntry("+ " + work("src/b.txt"), "+ " + work("dst/b.txt"));
    w->addEntry("+ " + work("src/c.txt"), "+ " + work("dst/c.txt"));
    // The write to b.txt fails as if the disk were full; the error window this opens is expected
    // by the dialog stub.
    platform::injectFault(work("dst/b.txt"), ENOSPC);
    dialogs().expectWindow("frmerror");
    w->cmdkopieraalla_Click();
    // a.txt was copied before the failure, and c.txt never was, because the pass stops at the full
    // disk.
    EXPECT_TRUE(QFile::exists(work("dst/a.txt")));
    EXPECT_FALSE(QFile::exists(work("dst/c.txt")));
    EXPECT_EQ(w->List1->count(), 2);
    // b.txt and c.txt stay listed and are counted again as copyable new files.
    EXPECT_EQ(w->lblinfo->text(), "2 filer kan kopieras. 2 nya, 0 ändrade.");
    EXPECT_EQ(w->lblantalfel->text(), "1");
}

TEST_F(SimulationWindowTest, CopyMarkedTakesOnlyTheMarkedRowsAndKeepsTheOthersWithTheirTargets) {
    for (const char* n : {"a", "b", "c", "d", "e"})
        writeFile(work(QStringLiteral("src/%1.txt").arg(n)), n, fresh);
    for (const char* n : {"a", "b", "c", "d", "e"})
        w->addEntry("+ " + work(QStringLiteral("src/%1.txt").arg(n)),
                    "+ " + work(QStringLiteral("dst/%1.txt").arg(n)));
    // Rows 0, 2 and 3 are a, c and d; b and e stay unmarked.
    for (int row : {0, 2, 3})
        w->List1->item(row)->setSelected(true);

    w->cmdkopieramarkerad_Click();

    for (const char* n : {"a", "c", "d"})
        EXPECT_TRUE(QFile::exists(work(QStringLiteral("dst/%1.txt").arg(n)))) << n;
    for (const char* n : {"b", "e"})
        EXPECT_FALSE(QFile::exists(work(QStringLiteral("dst/%1.txt").arg(n)))) << n;
    ASSERT_EQ(w->List1->count(), 2);
    EXPECT_EQ(w->List1->item(0)->text(), "+ " + work("src/b.txt"));
    EXPECT_EQ(w->List1->item(1)->text(), "+ " + work("src/e.txt"));
    // Removing the copied rows keeps List2 aligned with List1, so each remaining row keeps its own
    // target.
    EXPECT_EQ(w->List2, QStringList({"+ " + work("dst/b.txt"), "+ " + work("dst/e.txt")}));
    // The rows left are copied to their own targets.
    w->cmdkopieraalla_Click();
    EXPECT_EQ(testutil::readBytes(work("dst/b.txt")), "b");
    EXPECT_EQ(testutil::readBytes(work("dst/e.txt")), "e");
    EXPECT_EQ(w->List1->count(), 0);
}

// Fixture for the leftover window, with one job whose backup folder is work/b.
class LeftoverWindowTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        prog().form<frmmain>();
        // The entries lie in this job's backup folder, its copies' place, which carries its record.
        testutil::JobSpec j = testutil::jobOver("Jobb", work("källa"), work("b"));
        j.options[2] = "1";
        testutil::writeJob(path("Listor"), j);
        // Writes the backup record into work/b; a delete only goes ahead while this record matches
        // the job, as DeleteAllLeavesAnotherDisksFilesAtTheBackupPathAlone shows.
        testutil::markBackupOf(path("Listor"), "Jobb", work("b"));
        // The window is created after the job list exists, so it can check its entries against
        // that job.
        w = prog().form<frmsyncfilermappar>();
    }
    frmsyncfilermappar* w = nullptr;
};

TEST_F(LeftoverWindowTest, DeleteAllRemovesFoldersAndFilesAndLogsTheCounts) {
    for (const char* f : {"b/x/1.txt", "b/y/2.txt", "b/3.txt", "b/4.txt", "b/5.txt"})
        writeFile(work(f), "x");
    // A trailing slash makes an entry a folder, so the counts come to 2 folders and 3 files.
    for (const char* e : {"b/x/", "b/y/", "b/3.txt", "b/4.txt", "b/5.txt"})
        w->List1->addItem(work(e));
    w->List1->addItem(work("b/gone.txt")); // vanished meanwhile: silently dropped, not counted
    w->cmdraderaalla_Click();
    EXPECT_EQ(w->List1->count(), 0);
    EXPECT_EQ(testutil::treeFiles(work("b")), QStringList());
    EXPECT_EQ(w->lblinfo->text(), "0 mappar och 0 filer kan raderas.");
    EXPECT_TRUE(prog().form<frmmain>()->txtsyslogg->toPlainText().contains(
        "Användaren raderade 2 mappar och 3 filer från speglingsloggen."));
}

TEST_F(LeftoverWindowTest, DeleteMarkedTakesOnlyTheMarkedRows) {
    const QStringList names = {"0.txt", "1.txt", "2.txt", "3.txt", "4.txt", "5.txt"};
    for (const QString& n : names) {
        writeFile(work("b/" + n), "x");
        w->List1->addItem(work("b/" + n));
    }
    // Rows 0, 1, 3 and 5 are deleted; 2.txt and 4.txt stay, in their order, and the info line
    // counts them as 2 files.
    for (int row : {0, 1, 3, 5})
        w->List1->item(row)->setSelected(true);
    w->cmdraderamarkerad_Click();
    for (const char* gone : {"0.txt", "1.txt", "3.txt", "5.txt"})
        EXPECT_FALSE(QFile::exists(work(QStringLiteral("b/") + gone))) << gone;
    QStringList left;
    for (int i = 0; i < w->List1->count(); ++i)
        left << w->List1->item(i)->text();
    EXPECT_EQ(left, QStringList({work("b/2.txt"), work("b/4.txt")}));
    EXPECT_EQ(w->lblinfo->text(), "0 mappar och 2 filer kan raderas.");
}

TEST_F(LeftoverWindowTest, DeletingALinkNeverTouchesWhatItPointsTo) {
    writeFile(work("outside/keep.txt"), "keep");
    testutil::makeDir(work("b"));
    QFile::link(work("outside"), work("b/link"));
    // The link is listed as a folder; deleting it removes the link and never recurses through it.
    w->List1->addItem(work("b/link/"));
    w->cmdraderaalla_Click();
    EXPECT_FALSE(QFileInfo(work("b/link")).isSymLink());
    EXPECT_EQ(testutil::readBytes(work("outside/keep.txt")), "keep");
}

// To the trash, the folder checked is the folder moved: its folder swapped for a link to the
// user's own files after the check moves nothing of theirs.
TEST_F(LeftoverWindowTest, TheTrashTakesTheFolderCheckedNotWhereALinkLeadsSince) {
    // Qt's trash on this platform sits under XDG_DATA_HOME, so the test's trash is work/xdg/Trash.
    qputenv("XDG_DATA_HOME", work("xdg").toUtf8());
    writeFile(work("b/x/gammal/kopia.txt"), "kopia");
    writeFile(work("outside/gammal/egen.txt"), "egen");
    // On the check of b/x/gammal, the hook moves b/x aside and puts a link to outside in its
    // place; the symlink guard makes the swap happen only once.
    platform::setOwnTreeHook([&](const QString& path) {
        if (path == work("b/x/gammal") && !QFileInfo(work("b/x")).isSymLink()) {
            QFile::rename(work("b/x"), work("b/flyttad"));
            QFile::link(work("outside"), work("b/x"));
        }
    });
    w->chkpapperskorgen->setChecked(true);
    w->List1->addItem(work("b/x/gammal/"));
    w->cmdraderaalla_Click();
    platform::setOwnTreeHook({});
    testutil::useTestDataHome();
    // Nothing under outside moved; the copy that was checked is in the trash, and the moved-aside
    // folder no longer holds gammal.
    EXPECT_EQ(testutil::treeFiles(work("outside")), QStringList({"gammal/egen.txt"}));
    EXPECT_EQ(testutil::readBytes(work("xdg/Trash/files/gammal/kopia.txt")), "kopia");
    EXPECT_FALSE(QFileInfo::exists(work("b/flyttad/gammal")));
}

// A list names what it likes (a saved list is a file anyone could have written): only entries
// inside a job's backup folder are deleted; the others stay listed and are reported.
TEST_F(LeftoverWindowTest, EntriesOutsideEveryBackupFolderAreNotDeletedAndAreReported) {
    writeFile(work("b/bort.txt"), "x");
    writeFile(work("utanför/y.txt"), "y");
    writeFile(work("utanför/mapp/z.txt"), "z");
    writeFile(work("relativ/x.txt"), "x");
    // One relative entry, one that climbs out of b through "..", and one folder outside b: none of
    // them is deleted.
    const QStringList refused = {"relativ/x.txt", work("b/../utanför/y.txt"), work("utanför/mapp/")};
    for (const QString& e : refused)
        w->List1->addItem(e);
    w->List1->addItem(work("b/bort.txt"));
    // The backup window is loaded so its log pane receives the refusals too.
    frmutförbackup* run = prog().form<frmutförbackup>();
    // A relative entry would be taken from the working folder.
    const QString cwd = QDir::currentPath();
    // The working folder is set to the work folder, where relativ/x.txt really exists, so only the
    // refusal keeps it.
    QDir::setCurrent(workDir_.path());
    w->cmdraderaalla_Click();
    QDir::setCurrent(cwd);

    EXPECT_FALSE(QFile::exists(work("b/bort.txt")));
    EXPECT_EQ(testutil::treeFiles(work("utanför")), QStringList({"mapp/z.txt", "y.txt"}));
    EXPECT_TRUE(QFile::exists(work("relativ/x.txt")));
    QStringList left;
    for (int i = 0; i < w->List1->count(); ++i)
        left << w->List1->item(i)->text();
    EXPECT_EQ(left, refused);
    const QString syslog = prog().form<frmmain>()->txtsyslogg->toPlainText();
    // One error line per refused entry, each naming the entry in the system log and in the backup
    // window's log pane.
    EXPECT_EQ(syslog.count("FEL! Raderades inte från speglingsloggen ("), 3) << syslog.toStdString();
    const QString windowLog = run->txtloggtext->toPlainText();
    for (const QString& e : refused) {
        EXPECT_TRUE(syslog.contains("): " + e)) << e.toStdString();
        EXPECT_TRUE(windowLog.contains(": " + e)) << e.toStdString();
    }
    // Only b/bort.txt was deleted, and a count of one reads in the singular.
    EXPECT_TRUE(syslog.contains("Användaren raderade 1 fil från speglingsloggen."));
}

TEST_F(LeftoverWindowTest, SavedListRoundTripAndClosingRewritesOrDeletesIt) {
    w->List1->addItem("/x/folder/");
    w->List1->addItem("/x/file.txt");
    // The tag's date and time name the saved file, with the time's colons turned into dots.
    w->cmdsparalogg_Tag = "2024-05-01 14:30:05";
    dialogs().expectMessage("Vill du spara loggen?", platform::Answer::Yes);
    w->cmdsparalogg_Click();
    const QString file = path("Schemasync/2024-05-01 14.30.05.schemasync");
    // Each row is written on its own CRLF-terminated line.
    EXPECT_EQ(testutil::readBytes(file), "/x/folder/\r\n/x/file.txt\r\n");
    EXPECT_TRUE(prog().form<frmmain>()->lblstatus2->isVisibleTo(prog().form<frmmain>()));
    w->cmdstäng_Click();

    // A window opened on a saved list rewrites that file on closing with the rows still listed.
    auto* again = new frmsyncfilermappar;
    again->lblschemasync = "1";
    again->savedListName = "2024-05-01 14.30.05";
    again->List1->addItem("/x/file.txt");
    again->cmdstäng_Click();
    EXPECT_EQ(testutil::readBytes(file), "/x/file.txt\r\n");
    delete again;

    // With no rows left, closing deletes the saved list and calls savedListDeleted.
    auto* empty = new frmsyncfilermappar;
    empty->lblschemasync = "1";
    empty->savedListName = "2024-05-01 14.30.05";
    bool dropped = false;
    empty->savedListDeleted = [&] { dropped = true; };
    empty->cmdstäng_Click();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(dropped);
    delete empty;
}

// A result window's copy and delete work on the backup folders: each waits for any other operation
// of the program; the copy, which writes backup folders and the run log, also for a run of another
// process of the program folder.
TEST_F(LeftoverWindowTest, CopyAndDeleteAreRefusedWhileOtherWorkGoesOnAndWorkAfterIt) {
    const QDateTime fresh(QDate(2024, 1, 1), QTime(10, 0, 0));
    writeFile(work("källa/a.txt"), "a", fresh);
    writeFile(work("källa/b.txt"), "b", fresh);
    writeFile(work("b/bort.txt"), "bort");
    auto* s = prog().form<frmsimuleradbackup>();
    s->addEntry("+ " + work("källa/a.txt"), "+ " + work("b/a.txt"));
    s->addEntry("+ " + work("källa/b.txt"), "+ " + work("b/b.txt"));
    w->List1->addItem(work("b/bort.txt"));
    // The cases share one state and run in order: the marked copy takes a.txt, the full copy then
    // takes b.txt, closing the simulation window writes log.txt, and the delete removes bort.txt.
    struct Case {
        const char* name;
        bool otherProcess; // else another operation of this program
        std::function<void()> act;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"kopiera markerade", false,
         [&] {
             s->List1->item(0)->setSelected(true);
             s->cmdkopieramarkerad_Click();
         },
         [&] { return QFile::exists(work("b/a.txt")); }},
        {"kopiera alla", true, [&] { s->cmdkopieraalla_Click(); },
         [&] { return QFile::exists(work("b/b.txt")); }},
        {"stäng med resultat", true, [&] { s->cmdstäng_Click(); },
         [&] { return QFile::exists(path("log.txt")); }},
        {"radera alla", false, [&] { w->cmdraderaalla_Click(); },
         [&] { return !QFile::exists(work("b/bort.txt")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An in-program case holds an Operation named for a restore; an other-process case holds
        // the run lock file in the program folder.
        std::optional<Operation> restore;
        std::unique_ptr<QLockFile> otherRun;
        if (c.otherProcess) {
            otherRun = std::make_unique<QLockFile>(path(OperationGate::runLockFileName()));
            ASSERT_TRUE(otherRun->tryLock(0));
        } else {
            restore.emplace(QStringLiteral("återställning"));
            ASSERT_TRUE(restore->ok());
        }
        const QString why = c.otherProcess ? QStringLiteral("en annan körning pågår")
                                           : QStringLiteral("en annan åtgärd pågår (återställning)");
        // Each refusal opens the error window, naming either the other run or the other operation.
        dialogs().expectWindow("frmerror", [why](QWidget* win) {
            EXPECT_TRUE(static_cast<frmerror*>(win)->lblfel->toPlainText().contains(why));
        });
        c.act();
        // While the other work is held the action changes nothing; once it is released, the same
        // action goes through.
        EXPECT_FALSE(c.done());
        restore.reset();
        otherRun.reset();
        c.act();
        EXPECT_TRUE(c.done());
    }
}

// With the replaced files going to the trash: a save landing as the old copy goes is put back and
// kept, and an old copy the trash refuses stays where it is, said as an error, with nothing left
// beside it.
TEST_F(SimulationWindowTest, TheTrashPathKeepsASaveAndAnOldCopyTheTrashRefuses) {
    // The trash is kept in the work folder, and the setting sends replaced files there.
    qputenv("XDG_DATA_HOME", work("xdg").toUtf8());
    testutil::makeDir(work("xdg"));
    prog().form<frmsetup>()->chkpapperskorg_ersatta->setChecked(true);
    for (const char* name : {"c.txt", "d.txt"}) {
        writeFile(work(QStringLiteral("src/") + name), "källa", fresh);
        writeFile(work(QStringLiteral("dst/") + name), "gammal", old);
        w->addEntry(work(QStringLiteral("src/") + name), work(QStringLiteral("dst/") + name));
    }
    // For d.txt the trash refuses the old copy; for c.txt a save lands on the path just before the
    // old copy is moved, so the save goes into the trash.
    platform::setTrashMoveHook([](const QString& path, QString* inTrash) {
        if (path.endsWith("d.txt"))
            return false;
        writeFile(path + ".sparas", "sparad nu");
        EXPECT_EQ(
            ::rename(QFile::encodeName(path + ".sparas").constData(), QFile::encodeName(path).constData()),
            0);
        return QFile::moveToTrash(path, inTrash);
    });
    w->cmdkopieraalla_Click();
    platform::setTrashMoveHook({});
    testutil::useTestDataHome();

    // The save is back at dst/c.txt and d.txt keeps its old content; the trash stays empty and
    // nothing else is left in dst.
    EXPECT_EQ(testutil::readBytes(work("dst/c.txt")), "sparad nu");
    EXPECT_EQ(testutil::readBytes(work("dst/d.txt")), "gammal");
    EXPECT_EQ(testutil::treeFiles(work("dst")), QStringList({"c.txt", "d.txt"}));
    EXPECT_TRUE(testutil::treeFiles(work("xdg/Trash/files")).isEmpty());
    const QString log = w->txtlogg->toPlainText();
    EXPECT_TRUE(log.contains("FEL: filen kopierades inte, eftersom målfilen ändrades under kopieringen. (" +
                             work("dst/c.txt") + ")"))
        << log.toStdString();
    // The refused move of d.txt is logged as error code 75.
    EXPECT_TRUE(log.contains("FEL: Felkod 75")) << log.toStdString();
    // Neither file counts as changed or protected; both count as errors.
    EXPECT_EQ(w->lblantaländrade->text(), "0");
    EXPECT_EQ(w->lblantalskyddade->text(), "0");
    EXPECT_EQ(w->lblantalfel->text(), "2");
}

// Another stick at the backup path since the list was made: its files are not the job's copies,
// whatever their names. The job's own stick back, they go.
TEST_F(LeftoverWindowTest, DeleteAllLeavesAnotherDisksFilesAtTheBackupPathAlone) {
    writeFile(work("b/film.mkv"), "f");
    writeFile(work("b/x/1.txt"), "x");
    // The job's own record is kept so that it can be restored after both foreign cases.
    const QByteArray own = testutil::readBytes(work("b/") + backuprecord::fileName());
    // First no record, then a record with another id: each time the listed file and folder stay,
    // both on disk and in the list.
    for (const QByteArray& record : {QByteArray(), backuprecord::text({"ett-annat-id", "Jobb"})}) {
        QFile::remove(work("b/") + backuprecord::fileName());
        if (!record.isEmpty())
            writeFile(work("b/") + backuprecord::fileName(), record);
        w->List1->clear();
        w->List1->addItem(work("b/film.mkv"));
        w->List1->addItem(work("b/x/"));
        w->cmdraderaalla_Click();
        EXPECT_EQ(testutil::treeFiles(work("b")), QStringList({"film.mkv", "x/1.txt"}));
        EXPECT_EQ(w->List1->count(), 2);
    }
    // With the job's own record back, the same click deletes both.
    writeFile(work("b/") + backuprecord::fileName(), own);
    w->cmdraderaalla_Click();
    EXPECT_EQ(testutil::treeFiles(work("b")), QStringList());
    EXPECT_EQ(w->List1->count(), 0);
}
