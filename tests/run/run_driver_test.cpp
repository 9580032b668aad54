/*
 * Tests the backup run through the backup window. The fixture writes job files into Listor, loads
 * them with the main form's cmdload, lists every job in the window and selects the chosen ones. A
 * run by hand is started by cmdkörbackup and ends with the modal result dialog, which the dialog
 * stub expects; scheduled runs go through schema() and command-line runs through commandline().
 * The checks cover copies under the backup folder followed by the full source path, the lines of
 * log.txt, the names in "Sparade loggar", the .007 last-run file, the job rows' texts, and the
 * folder list, which follows the engine's List2 at each applyProgress.
 */
#include "run/backup_window.h"
#include "support/fixture.h"

#include "core/error_dialog.h"
#include "core/job_files.h"
#include "mainwindow/main_window.h"
#include "mainwindow/old_backup_window.h"
#include "mainwindow/settings_window.h"
#include "run/copy_engine.h"
#include "run/result_dialogs.h"
#include "run/run_driver.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <cerrno>
#include <functional>

namespace {

// Fixture for run tests; old_ stamps every written file, so a test can check that copies keep the
// source's time.
class RunDriverTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Job files are read from and written to Listor in the test folder.
        prog().jobbgruppmapp = path("Listor");
        testutil::makeDir(path("Listor"));
        old_ = QDateTime(QDate(2024, 1, 1), QTime(10, 0, 0));
    }

    // A job over `main` with every folder below it (in scan order), backed up into `backup`.
    testutil::JobSpec job(const QString& name, const QString& main, const QString& backup) {
        return testutil::jobOver(name, main, backup);
    }
    void write(const QString& p, const QByteArray& content = "data") {
        testutil::writeFile(p, content, old_);
    }

    // Loads the job list and the backup window with every job, the given ones selected.
    frmutförbackup* window(const QStringList& chosen, bool visible = true) {
        frmmain* m = prog().form<frmmain>();
        // The job list is reloaded on each call, so jobs written after an earlier run appear in
        // the combo.
        m->cmdload_Click();
        frmutförbackup* w = prog().form<frmutförbackup>();
        w->List1->clear();
        // Rows are added in the combo's order, so row i and combo item i name the same job.
        for (int i = 0; i < m->comboinställningar->count(); ++i) {
            w->List1->addItem(m->comboinställningar->itemText(i));
            if (chosen.contains(m->comboinställningar->itemText(i)))
                w->List1->item(i)->setSelected(true);
        }
        // Scheduled and command-line runs pass false and run without showing the window.
        if (visible)
            w->show();
        return w;
    }
    // A manual run ends with the modal result dialog.
    void runManual(frmutförbackup* w) {
        dialogs().expectWindow("frmklarbackup");
        w->cmdkörbackup_Click();
    }
    // Rereads log.txt on each call, so after every run it returns that run's log.
    QStringList log() { return testutil::readLines(path("log.txt")); }
    QString logText() { return log().join('\n'); }
    QString syslog() { return prog().form<frmmain>()->txtsyslogg->toPlainText(); }
    QStringList savedLogs() { return QDir(path("Sparade loggar")).entryList(QDir::Files, QDir::Name); }

    QDateTime old_;
};

TEST_F(RunDriverTest, AManualRunCopiesNewFilesAndWritesTheWholeLog) {
    const QString src = work("src"), dst = work("backup");
    write(src + "/a.txt", "aaa");
    write(src + "/sub/b.txt", "bb");
    // Hidden files are copied like any other.
    write(src + "/sub/.hidden", "h");
    testutil::makeDir(dst);
    testutil::writeJob(path("Listor"), job("Dokument", src, dst));
    // A fixed clock makes the log heading, the .007 time and the saved log name exact.
    prog().clock.setNow(QDateTime(QDate(2024, 5, 1), QTime(14, 3, 27)));

    frmutförbackup* w = window({"Dokument"});
    runManual(w);

    const QString target = dst + src; // the relative path type rebuilds the source path
    EXPECT_EQ(testutil::readBytes(target + "/a.txt"), QByteArray("aaa"));
    EXPECT_EQ(testutil::readBytes(target + "/sub/b.txt"), QByteArray("bb"));
    EXPECT_EQ(testutil::readBytes(target + "/sub/.hidden"), QByteArray("h"));
    EXPECT_EQ(testutil::mtimeOf(target + "/a.txt"), old_.toSecsSinceEpoch());
    // No test file is left in the backup folder after the run.
    EXPECT_FALSE(QFile::exists(dst + "/_tamrelbackuptestfil.test"));

    const QStringList l = log();
    ASSERT_GE(l.size(), 6);
    // A blank line, the heading with two spaces between date and time, two blank lines, then the
    // job name in capitals.
    EXPECT_EQ(l.mid(0, 5), QStringList({"", "Backup utförd 2024-05-01  14:03:27", "", "", "DOKUMENT"}));
    EXPECT_TRUE(l.contains("+ " + target + "/a.txt")) << logText().toStdString();
    EXPECT_TRUE(l.contains("3 kopierade filer"));
    EXPECT_TRUE(l.contains("Spegling: NEJ"));
    EXPECT_TRUE(l.contains("  3 filer kopierades totalt."));
    EXPECT_TRUE(l.contains("  3 nya filer kopierades (+)  (exkl. ev. skyddade filer)."));
    EXPECT_EQ(l.last(), "  Backup slutfördes utan fel.");
    EXPECT_EQ(l.at(l.size() - 2), "  Totalt 0 fel.");
    // The closing block: the two time lines, then the mirror line and the summary.
    const qsizetype mirror = l.indexOf("Spegling: NEJ");
    ASSERT_GT(mirror, 3);
    EXPECT_TRUE(l.at(mirror - 3).startsWith("Backup startade kl. 14:03:27, slutade kl. 14:03:27"));
    EXPECT_TRUE(l.at(mirror - 2).startsWith("Kopierade filer: 3 av 3     Tidsåtgång: 00:00:00"));
    EXPECT_EQ(l.at(mirror + 2), "Sammanställning:");

    // The .007 file holds the run's time to the minute and the kind of run.
    EXPECT_EQ(testutil::readLines(path("Listor/Dokument.007")), QStringList({"2024-05-01 14:03", "Manuell"}));
    EXPECT_EQ(w->List1->item(0)->text(), "Dokument (3 kopierade filer)");
    EXPECT_TRUE(w->cmdkörbackup->isEnabled());
    EXPECT_TRUE(w->Frame1->isEnabled());
    EXPECT_FALSE(w->cmdavbryt->isVisible());
    EXPECT_FALSE(w->runHadErrors());
    // The saved log's name sums up the run, with the time's colons as dots and the data amount
    // using a decimal comma.
    EXPECT_EQ(savedLogs(),
              QStringList({"log 2024-05-01 14.03.27 Backup av DOKUMENT. 3 filer av 3 kopierades. 0,00 MB. "
                           "Inga fel.txt"}));
    // The chosen jobs are remembered for the next time the window opens.
    EXPECT_EQ(testutil::readLines(path("valda_inställningar.ini")), QStringList({"Dokument"}));
    EXPECT_TRUE(syslog().contains("Backup på jobb DOKUMENT startade"));

    // An unchanged second run copies nothing and still looks at every file.
    w->List1->item(0)->setSelected(true);
    runManual(w);
    EXPECT_TRUE(log().contains("0 kopierade filer"));
    EXPECT_TRUE(log().contains("  3 filer genomsöktes totalt."));
    EXPECT_EQ(w->List1->item(0)->text(), "Dokument (0 kopierade filer)");
}

// The texts of the folder list's shown rows, as the list draws them.
QStringList shownFolders(const QListView* list) {
    // Hidden rows count as gone, as a done folder's row is hidden rather than removed.
    QStringList shown;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        if (!list->isRowHidden(i))
            shown << list->model()->index(i, 0).data().toString();
    return shown;
}

TEST_F(RunDriverTest, DoneFoldersLeaveTheFolderListAndTheMissingOnesStayInStep) {
    frmutförbackup* w = prog().form<frmutförbackup>();
    // gone1 and gone2 stand for folders that do not exist; the other three are the ones the run
    // copies.
    w->engine().List2 = QStringList({"/m/a", "/m/gone1", "/m/b", "/m/c", "/m/gone2"});
    w->showJobFolders();
    // Folders are done from the last; the missing ones are passed over.
    for (int k : {3, 2, 0})
        w->removeJobFolder(k);
    w->applyProgress(); // the list follows at the run's next refresh
    const QStringList shown = shownFolders(w->List2);
    EXPECT_EQ(shown, QStringList({"/m/gone1", "/m/gone2"}));
    // The engine's List2 and the shown rows stay in step.
    EXPECT_EQ(QStringList(w->engine().List2), shown);
}

// The list reads the engine's folders: a done folder's row stays, with its text, until the next
// refresh takes the rows done by then out in one removal, and the folder being copied becomes the
// current row, in view and read out by its text.
TEST_F(RunDriverTest, TheFolderListFollowsTheEnginesFoldersAtEachRefresh) {
    frmutförbackup* w = window({});
    w->showJobSummary(false);
    QStringList folders;
    // Names run from /m/f000 to /m/f199, zero-padded to three digits.
    for (int i = 0; i < 200; ++i)
        folders << QStringLiteral("/m/f%1").arg(i, 3, 10, QLatin1Char('0'));
    w->engine().List2 = folders;
    w->showJobFolders();
    w->applyProgress();
    QAbstractItemModel* rows = w->List2->model();
    int removals = 0;
    // The counts live in this test: the window, which outlives it, must not reach them.
    const QObject counting;
    QObject::connect(rows, &QAbstractItemModel::rowsRemoved, &counting, [&removals] { ++removals; });
    // Folders 197 to 199 form one block and 100 stands alone, so the refresh below removes rows in
    // two removals.
    for (int k : {199, 198, 197, 100}) {
        w->markJobFolder(k);
        w->removeJobFolder(k);
    }
    // After 100 is gone, engine index 150 is /m/f151, which becomes the current row 150 once the
    // list has caught up.
    w->markJobFolder(150);
    EXPECT_EQ(shownFolders(w->List2), folders) << "before the refresh";
    // 200 folders minus the 4 done leaves 196 in the engine.
    EXPECT_EQ(w->engine().List2.size(), 196);
    w->applyProgress();
    EXPECT_EQ(removals, 2);
    // The first 197 folders without f100: f197 to f199 and f100 are gone.
    QStringList left = folders.mid(0, 197);
    left.removeAt(100);
    EXPECT_EQ(shownFolders(w->List2), left);
    const QModelIndex current = w->List2->currentIndex();
    EXPECT_EQ(current.row(), 150);
    EXPECT_EQ(w->List2->selectionModel()->selectedIndexes(), QModelIndexList{current});
    EXPECT_TRUE(w->List2->viewport()->rect().contains(w->List2->visualRect(current)));

    // For a screen reader: the list by its name, the current row by its text.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w->List2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), "Mappar som kommer att kopieras för aktuellt jobb");
    ASSERT_NE(list->tableInterface(), nullptr);
    QAccessibleInterface* cell = list->tableInterface()->cellAt(150, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), "/m/f151");
    const QList<QAccessibleInterface*> selected = list->tableInterface()->selectedCells();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0]->text(QAccessible::Name), "/m/f151");

    // A folder the filters leave out is marked in its row, drawn anew without a refill.
    int resets = 0;
    QObject::connect(rows, &QAbstractItemModel::modelReset, &counting, [&resets] { ++resets; });
    w->engine().List2 = left;
    // List3 holds one FolderPair per folder, in step with List2.
    w->engine().List3.assign(size_t(left.size()), FolderPair{});
    w->showJobFolders();
    // The folder's text and its filtered flag change in place; showJobFolderMarks redraws the row,
    // and the one reset seen comes from showJobFolders above.
    w->engine().List2[3] = "EXKLUDERAD: /m/f003";
    w->engine().List3[3].filtered = true;
    w->showJobFolderMarks();
    EXPECT_EQ(rows->index(3, 0).data().toString(), "EXKLUDERAD: /m/f003");
    EXPECT_EQ(resets, 1);
}

TEST_F(RunDriverTest, AJobWithoutFoldersStillGetsItsLinesAndLastRun) {
    const QString dst = work("backup");
    testutil::makeDir(dst);
    // A job with only a name and a backup folder, and no folders to copy.
    testutil::JobSpec j;
    j.name = "Tom";
    j.backupFolder = dst;
    testutil::writeJob(path("Listor"), j);
    frmutförbackup* w = window({"Tom"});
    runManual(w);
    const QStringList l = log();
    EXPECT_TRUE(l.contains("TOM"));
    EXPECT_TRUE(l.contains("0 kopierade filer"));
    EXPECT_TRUE(QFile::exists(path("Listor/Tom.007")));
    EXPECT_TRUE(w->txtloggtext->toPlainText().contains(" Klar. 0 filer kopierades. 0 fel."));
    // With no folders, the run never reaches the folder scan.
    EXPECT_FALSE(w->txtloggtext->toPlainText().contains("Genomsöker mappar"));
}

TEST_F(RunDriverTest, AMissingFolderTreeIsReportedOnceByItsTopFolder) {
    const QString src = work("src"), dst = work("backup");
    write(src + "/a.txt");
    testutil::makeDir(dst);
    testutil::JobSpec j = job("Jobb", src, dst);
    // A missing folder and a missing folder below it give one error row, for the top one only.
    j.folders << src + "/gone" << src + "/gone/deeper";
    testutil::writeJob(path("Listor"), j);
    frmutförbackup* w = window({"Jobb"});
    runManual(w);
    ASSERT_EQ(w->listerror->count(), 1);
    EXPECT_EQ(w->listerror->item(0)->text(), src + "/gone");
    EXPECT_EQ(w->lblantalfel->text(), "1");
    const QStringList l = log();
    const qsizetype head =
        l.indexOf("FEL: Följande mappar (inkl. undermappar) kunde inte kopieras eftersom de inte existerar:");
    ASSERT_GE(head, 0);
    EXPECT_EQ(l.at(head + 1), src + "/gone");
    EXPECT_EQ(l.last(), "  Backup slutfördes med fel!");
    EXPECT_TRUE(w->runHadErrors());
    EXPECT_TRUE(QFile::exists(dst + src + "/a.txt"));
    // The error marker shown at the run end leaves the end-of-run counts in place.
    EXPECT_TRUE(w->lbl2->text().startsWith("Kopierade filer: 1 av 1     Tidsåtgång: "))
        << w->lbl2->text().toStdString();
    EXPECT_TRUE(l.contains(w->lbl2->text()));
    // Saves a picture of the window only when the environment variable names a folder.
    const QString out = qEnvironmentVariable("TAMREL_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        w->resize(900, 620);
        EXPECT_TRUE(w->grab().save(out + "/backup_window_after_run.png"));
    }
}

TEST_F(RunDriverTest, FoldersOnAMissingDriveGiveOneEntryAndAtMostOneError) {
    const QString src = work("src"), dst = work("backup");
    write(src + "/a.txt");
    testutil::makeDir(dst);
    // The process id keeps this mount path from being one that exists.
    const QString drive = "/mnt/tamrel-absent-" + QString::number(QCoreApplication::applicationPid());
    testutil::JobSpec strict = job("Strikt", src, dst);
    strict.folders << drive + "/x" << drive + "/y" << drive + "/z";
    testutil::writeJob(path("Listor"), strict);
    testutil::JobSpec lenient = strict;
    lenient.name = "Tolerant";
    // With this option set to JA, a missing drive is noted without counting as an error; the
    // strict job leaves it unset.
    lenient.options[4] = "JA";
    // Its own backup folder: a run says which job shares one with it.
    lenient.backupFolder = work("backup2");
    testutil::makeDir(lenient.backupFolder);
    testutil::writeJob(path("Listor"), lenient);

    frmutförbackup* w = window({"Strikt"});
    runManual(w);
    // Three folders on the missing drive give one entry, prefixed FEL, counted as one error and
    // kept out of the error list.
    EXPECT_EQ(w->engine().listsaknadenhet, QStringList({"FEL: Enhet " + drive + " saknas."}));
    EXPECT_EQ(w->lblantalfel->text(), "1");
    EXPECT_EQ(w->listerror->count(), 0);
    EXPECT_TRUE(log().contains("FEL: Enhet " + drive + " saknas."));
    EXPECT_TRUE(syslog().contains("FEL!  Enhet " + drive + " saknas."));

    w->cmdmarkera2_Click();
    w->List1->item(1)->setSelected(true); // "Tolerant"
    runManual(w);
    // The lenient job's entry has no FEL prefix, the error count is zero and the run ends without
    // errors.
    EXPECT_EQ(w->engine().listsaknadenhet, QStringList({"Enhet " + drive + " saknas."}));
    EXPECT_EQ(w->lblantalfel->text(), "0");
    EXPECT_EQ(log().last(), "  Backup slutfördes utan fel.");
}

TEST_F(RunDriverTest, ACancelAtTheSecondJobLeavesTheThirdUntouched) {
    const QString dst = work("backup");
    testutil::makeDir(dst);
    for (const char* n : {"A", "B", "C"}) {
        write(work(n) + "/f.txt");
        testutil::writeJob(path("Listor"), job(n, work(n), dst));
    }
    frmutförbackup* w = window({"A", "B", "C"});
    // The user presses "Avbryt" once the first job has copied its file.
    QObject::connect(w->List1, &QListWidget::currentRowChanged, w, [w](int row) {
        if (row == 1 && w->runGoingOn() && w->engine().kopierade_totalt > 0)
            w->stopRun(RunStop::ByUser);
    });
    runManual(w);
    EXPECT_EQ(w->List1->item(0)->text(), "A (1 kopierad fil)");
    EXPECT_EQ(w->List1->item(1)->text(), "B");
    EXPECT_EQ(w->List1->item(2)->text(), "C");
    // C was never run: it has no copy and no last-run file.
    EXPECT_FALSE(QFile::exists(dst + work("C") + "/f.txt"));
    EXPECT_FALSE(QFile::exists(path("Listor/C.007")));
    EXPECT_EQ(log().last(), "  Backupkörningen avbröts av användaren!");
    EXPECT_TRUE(w->txtloggtext->toPlainText().contains(" Backupkörning avbröts! Tidsåtgång: "));
    EXPECT_TRUE(w->cmdkörbackup->isEnabled());
}

TEST_F(RunDriverTest, ExclusionsAreFoldedIntoTheJobAndVersionsAreCounted) {
    const QString src = work("src"), dst = work("backup"), versions = work("versioner");
    write(src + "/brev.txt", "nytt");
    write(src + "/skräp.tmp", "x");
    testutil::makeDir(dst);
    testutil::JobSpec j = job("A", src, dst);
    // Files matching *.tmp are excluded; the versioning fields keep replaced copies in the
    // versions folder.
    j.filters[1] = "*.tmp";
    j.versioning = {"JA", "", "", "5", versions};
    testutil::writeJob(path("Listor"), j);
    // An older copy already in the backup is kept as a version when it is replaced.
    testutil::writeFile(dst + src + "/brev.txt", "gammalt", old_.addSecs(-3600));
    testutil::markBackupOf(path("Listor"), "A", dst + src);
    frmutförbackup* w = window({"A"});
    runManual(w);

    EXPECT_EQ(testutil::readBytes(dst + src + "/brev.txt"), QByteArray("nytt"));
    EXPECT_FALSE(QFile::exists(dst + src + "/skräp.tmp"));
    const QStringList l = log();
    const qsizetype ex = l.indexOf("- Exkluderad filtyp: " + src + "/skräp.tmp");
    const qsizetype counts = l.indexOf("1 kopierad fil");
    ASSERT_GE(ex, 0) << logText().toStdString();
    // The exclusion lines are moved from log_ex.txt into log.txt, and log_ex.txt is left empty.
    EXPECT_EQ(counts, ex + 1); // folded after the copy pass, before the job's count lines
    EXPECT_EQ(l.at(counts + 1), "1 äldre fil sparad av versionshantering");
    EXPECT_EQ(testutil::readBytes(path("log_ex.txt")).size(), 0);
    EXPECT_TRUE(l.contains("  1 fil exkluderades."));
    EXPECT_TRUE(l.contains("  1 ändrad fil kopierades (exkl. ev. skyddade filer)."));
    const qsizetype total = l.indexOf("  1 äldre fil sparad av versionshantering.");
    ASSERT_GE(total, 0);
    EXPECT_EQ(l.at(total + 1), "");
    EXPECT_EQ(l.at(total + 2), "  Totalt 0 fel.");
    const QStringList kept = testutil::treeFiles(versions);
    ASSERT_EQ(kept.size(), 1);
    // The one kept version holds the replaced copy's old content.
    EXPECT_EQ(testutil::readBytes(versions + '/' + kept[0]), QByteArray("gammalt"));
    EXPECT_TRUE(w->txtloggtext->toPlainText().contains("Totalt 1 äldre fil sparad av versionshantering."));
}

TEST_F(RunDriverTest, MirroringRemovesWhatTheSourceNoLongerHas) {
    const QString src = work("src"), dst = work("backup");
    write(src + "/kvar.txt");
    testutil::makeDir(dst);
    testutil::writeJob(path("Listor"), job("A", src, dst));
    testutil::writeFile(dst + src + "/borttagen.txt", "old", old_);
    testutil::writeFile(dst + src + "/gammal/x.txt", "old", old_);
    testutil::markBackupOf(path("Listor"), "A", dst + src);
    frmutförbackup* w = window({"A"});
    w->chksync->setChecked(true);
    w->chksyncsimulera->setChecked(true);

    // Simulated: nothing goes, the leftovers are offered in their window.
    QStringList offered;
    // The simulated mirror opens the leftover window; the callback collects its rows before the
    // dialog is closed.
    dialogs().expectWindow("frmsyncfilermappar", [&](QWidget* win) {
        for (auto* list : win->findChildren<QListWidget*>("List1"))
            for (int i = 0; i < list->count(); ++i)
                offered << list->item(i)->text();
    });
    runManual(w);
    // A simulated mirror deletes nothing from the backup.
    EXPECT_TRUE(QFile::exists(dst + src + "/borttagen.txt"));
    EXPECT_TRUE(offered.contains(dst + src + "/borttagen.txt")) << offered.join(',').toStdString();
    QStringList l = log();
    EXPECT_TRUE(l.contains("Spegling: JA (simulerad)"));
    EXPECT_TRUE(l.contains("Spegling (simulerad):"));
    EXPECT_TRUE(l.contains(
        "Filer och mappar som raderats manuellt från speglingsloggen loggas inte i denna loggfil."));

    // For real: the file and the folder are gone from the backup, the source is untouched.
    w->chksyncsimulera->setChecked(false);
    w->List1->item(0)->setSelected(true);
    runManual(w);
    // The real mirror removes both the file and the folder the source no longer has, and keeps
    // what it still has.
    EXPECT_FALSE(QFile::exists(dst + src + "/borttagen.txt"));
    EXPECT_FALSE(QFile::exists(dst + src + "/gammal"));
    EXPECT_TRUE(QFile::exists(dst + src + "/kvar.txt"));
    EXPECT_TRUE(QFile::exists(src + "/kvar.txt"));
    l = log();
    EXPECT_TRUE(l.contains("Spegling: JA"));
    EXPECT_TRUE(l.contains("Spegling:"));
    EXPECT_TRUE(l.contains("  1 mapp raderades, 1 fil.")) << logText().toStdString();
    EXPECT_TRUE(l.contains("  1 enstaka fil raderades."));
}

TEST_F(RunDriverTest, AJobThatMustNotBeMirroredIsNotedInTheSummary) {
    const QString src = work("src"), dst = work("backup");
    write(src + "/a.txt");
    testutil::makeDir(dst);
    testutil::JobSpec j = job("A", src, dst);
    // With this option set to JA, the job is copied but never mirrored, even with mirroring turned
    // on.
    j.options[1] = "JA";
    testutil::writeJob(path("Listor"), j);
    testutil::writeFile(dst + src + "/extra.txt", "keep", old_);
    testutil::markBackupOf(path("Listor"), "A", dst + src);
    frmutförbackup* w = window({"A"});
    w->chksync->setChecked(true);
    runManual(w);
    EXPECT_TRUE(QFile::exists(dst + src + "/extra.txt"));
    EXPECT_TRUE(log().contains("  Notera: Det finns jobb som inte speglats."));
}

TEST_F(RunDriverTest, EveryRunStartsFromTheJobNamesAgain) {
    const QString src = work("src"), dst = work("backup");
    write(src + "/a.txt");
    testutil::makeDir(dst);
    testutil::writeJob(path("Listor"), job("A", src, dst));
    testutil::writeJob(path("Listor"), job("B", src, dst));
    // B is A's files copied by hand: the same job to its backup, which takes both.
    const QString id = JobFiles(path("Listor"), "A").ensureId();
    testutil::writeLines(path("Listor/B.012"), {id});
    frmutförbackup* w = window({"A", "B"});
    runManual(w);
    EXPECT_EQ(w->List1->item(0)->text(), "A (1 kopierad fil)");
    EXPECT_EQ(w->List1->item(1)->text(), "B (0 kopierade filer)");
    // Both jobs end up in one saved log.
    EXPECT_EQ(savedLogs().size(), 1);
    // A count of one reads in the singular wherever the run is summed up.
    EXPECT_TRUE(savedLogs()[0].contains("Backup av 2 jobb. 1 fil av 2 kopierades."))
        << savedLogs()[0].toStdString();
    for (const char* line :
         {"  1 fil kopierades totalt.", "  1 ny fil kopierades (+)  (exkl. ev. skyddade filer)."})
        EXPECT_TRUE(log().contains(line)) << line << "\n" << logText().toStdString();
    // After this click both rows run again, as both rows' new counts show.
    w->cmdmarkera1_Click();
    runManual(w);
    EXPECT_EQ(w->List1->item(0)->text(), "A (0 kopierade filer)");
    EXPECT_EQ(w->List1->item(1)->text(), "B (0 kopierade filer)");
    EXPECT_EQ(testutil::readLines(path("valda_inställningar.ini")), QStringList({"A", "B"}));
}

TEST_F(RunDriverTest, AScheduledRunWithErrorsMarksTheTrayAndShowsItsPopup) {
    const QString src = work("src"), dst = work("backup");
    write(src + "/a.txt");
    testutil::makeDir(dst);
    testutil::JobSpec j = job("A", src, dst);
    // The missing folder makes the scheduled run end with an error.
    j.folders << src + "/saknas";
    testutil::writeJob(path("Listor"), j);
    prog().form<frmsetup>()->chkschemapopupfel->setChecked(true);
    frmutförbackup* w = window({"A"}, false);
    // schema() starts a scheduled run in the hidden window.
    w->schema();
    EXPECT_TRUE(QFile::exists(dst + src + "/a.txt"));
    EXPECT_EQ(log().at(1).left(26), "Schemalagd Backup utförd 2");
    EXPECT_EQ(testutil::readLines(path("Listor/A.007")).value(1), "Schemalagd");
    // The tray icon is tagged as erroneous, the error popup is shown, and the backup window is
    // unloaded at the end of the run.
    EXPECT_EQ(prog().form<frmmain>()->TrayIcon1->Tag, "err");
    QWidget* popup = prog().loaded<frmbackupfel>();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(prog().loaded<frmutförbackup>(), nullptr);
    EXPECT_EQ(prog().loaded<frmprocent>(), nullptr); // shown for the hidden run, gone at its end
    EXPECT_EQ(savedLogs().size(), 1);
}

// A scheduled run whose only job is refused ("Kör nu!" on it) ends early; then the scheduler is
// switched off. Whichever way the window opens afterwards, a run started in it is a run by hand.
TEST_F(RunDriverTest, AScheduledRunThatEndedEarlyIsShownSoAndLeavesNothingForARunByHand) {
    const QString src = work("src"), dst = work("backup");
    write(src + "/a.txt");
    write(work("t/src/b.txt"));
    testutil::makeDir(dst);
    testutil::writeJob(path("Listor"), job("Dokument", src, dst));
    // Trasig's backup folder t holds its source t/src, so that job is refused.
    testutil::writeJob(path("Listor"), job("Trasig", work("t/src"), work("t"))); // above its source
    const std::vector<std::pair<const char*, std::function<void()>>> routes = {
        {"BACKUP...", [&] { prog().form<frmmain>()->cmdkör_Click(); }},
        {"Kör backup nu",
         [&] {
             frmgammalbackup* g = prog().form<frmgammalbackup>();
             g->List1->clear();
             g->List1->addItem("40 dagar sedan (Dokument)");
             g->List2 = QStringList{"Dokument"};
             g->List1->item(0)->setSelected(true);
             g->cmdkör_Click();
         }},
    };
    for (const auto& [route, open] : routes) {
        SCOPED_TRACE(route);
        // The copy from the previous route is removed, so this route's run must copy it again.
        QFile::remove(dst + src + "/a.txt");
        window({"Trasig"}, false)->schema();
        // The scheduler panel's row names the job refused and why.
        QListWidget* finished = prog().form<frmmain>()->listschemalogg;
        ASSERT_GT(finished->count(), 0);
        EXPECT_TRUE(finished->item(finished->count() - 1)
                        ->text()
                        .contains(" Backup kunde inte utföras: Jobbet ''Trasig'' kördes inte, eftersom "))
            << finished->item(finished->count() - 1)->text().toStdString();
        // The last-run line says what the scheduler panel's entry says.
        prog().form<frmmain>()->visa_senaste_backup();
        // The main form's last-backup label repeats log.txt's heading line.
        EXPECT_EQ(prog().form<frmmain>()->Label6->text(), "Senaste Backup: " + log().value(1));
        EXPECT_TRUE(log().value(1).startsWith("Schemalagd Backup kunde inte utföras "))
            << logText().toStdString();
        // The scheduler is switched off before the window is opened again.
        prog().schema_avstängt = 1;
        open();
        frmutförbackup* w = prog().loaded<frmutförbackup>();
        ASSERT_NE(w, nullptr);
        w->cmdmarkera2_Click();
        w->List1->findItems("Dokument", Qt::MatchExactly).value(0)->setSelected(true);
        runManual(w);
        EXPECT_TRUE(log().value(1).startsWith("Backup utförd ")) << logText().toStdString();
        EXPECT_TRUE(QFile::exists(dst + src + "/a.txt"));
        EXPECT_EQ(testutil::readLines(path("Listor/Dokument.007")).value(1), "Manuell");
        // Unloading and processing events let the next route open a fresh window.
        prog().unload<frmutförbackup>();
        QCoreApplication::processEvents();
    }
}

TEST_F(RunDriverTest, WhenNoBackupFolderCanBeWrittenTheRunEndsEarly) {
    const QString src = work("src");
    write(src + "/a.txt");
    // The backup folder does not exist, so no job can be written to.
    testutil::writeJob(path("Listor"), job("A", src, work("no-such-backup")));
    frmutförbackup* w = window({"A"});
    dialogs().expectWindow("frmerror");
    w->cmdkörbackup_Click();
    // Ending early clears the job selection and gives back the run button.
    EXPECT_TRUE(w->List1->selectedItems().isEmpty());
    EXPECT_TRUE(w->cmdkörbackup->isEnabled());
    EXPECT_FALSE(w->cmdavbryt->isVisible());
    const QStringList l = log();
    ASSERT_GE(l.size(), 2);
    EXPECT_EQ(l.at(l.size() - 2), "FEL: Backupmappen " + work("no-such-backup") + " saknas för jobb ''A''.");
    EXPECT_EQ(l.last(), "De jobb du valt gick inte att skriva till. Avslutar körningen.");
    // The run does not create the missing backup folder.
    EXPECT_FALSE(QFile::exists(work("no-such-backup")));
    EXPECT_EQ(savedLogs().size(), 1);
    EXPECT_TRUE(w->runHadErrors());
}

// The backup folder's disk is unplugged: the box of a run by hand, the popup of a scheduled run and
// its row in the finished runs' list, the head of log.txt and the saved log name the job, the
// folder and the likely cause.
TEST_F(RunDriverTest, AMissingBackupDiskIsNamedWithItsJobAndFolder) {
    const QString src = work("src");
    write(src + "/a.txt");
    const QString backup =
        "/mnt/tamrel-absent-" + QString::number(QCoreApplication::applicationPid()) + "/backup";
    testutil::writeJob(path("Listor"), job("Hem", src, backup));
    const QString why = "Backupmappen " + backup + " för jobbet Hem finns inte. Är disken ansluten?";
    prog().form<frmsetup>()->chkschemapopupfel->setChecked(true);
    prog().clock.setNow(QDateTime(QDate(2024, 5, 1), QTime(6, 0, 0)));
    struct Case {
        const char* what;
        bool scheduled;
        QString head;
    };
    const Case cases[] = {{"by hand", false, "Backup kunde inte utföras 2024-05-01  06:00:00"},
                          {"scheduled", true, "Schemalagd Backup kunde inte utföras 2024-05-01  06:00:00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so exactly one saved log belongs to the case.
        QDir(path("Sparade loggar")).removeRecursively();
        frmutförbackup* w = window({"Hem"}, !c.scheduled);
        if (c.scheduled) {
            w->schema();
            auto* popup = prog().loaded<frmbackupfel>();
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(popup->lblorsak->text(), why);
            EXPECT_TRUE(popup->lblorsak->isVisible());
            QListWidget* finished = prog().form<frmmain>()->listschemalogg;
            ASSERT_GT(finished->count(), 0);
            // The scheduler's finished-runs list gets a row with the time and the same cause.
            EXPECT_EQ(finished->item(finished->count() - 1)->text(),
                      "2024-05-01 06:00:00 Backup kunde inte utföras: " + why);
        } else {
            QString box;
            bool information = true;
            dialogs().expectWindow("frmerror", [&](QWidget* e) {
                box = static_cast<frmerror*>(e)->lblfel->toPlainText();
                information = static_cast<frmerror*>(e)->showsInformation();
            });
            w->cmdkörbackup_Click();
            EXPECT_TRUE(box.contains(why)) << box.toStdString();
            // The box shows the error sign rather than the information sign.
            EXPECT_FALSE(information); // an error, with the error sign
        }
        // log.txt opens with a blank line, the kind of run with its time, the cause and another
        // blank line.
        EXPECT_EQ(log().mid(0, 4), QStringList({"", c.head, why, ""})) << logText().toStdString();
        ASSERT_EQ(savedLogs().size(), 1);
        EXPECT_TRUE(savedLogs()[0].endsWith("Backup av HEM. Kunde inte utföras. 1 fel!.txt"))
            << savedLogs()[0].toStdString();
    }
}

TEST_F(RunDriverTest, AFailureInsideTheRunIsLoggedAndTheRunStillEndsWithItsSummary) {
    const QString src = work("src"), dst = work("backup");
    write(src + "/a.txt");
    testutil::makeDir(dst);
    testutil::writeJob(path("Listor"), job("A", src, dst));
    frmutförbackup* w = window({"A"});
    // Writing the last-run file is refused, which fails the run partway through.
    platform::injectFault(path("Listor/A.007"), EACCES);
    dialogs().expectWindow("frmerror");
    runManual(w);
    const QStringList l = log();
    // The failure is logged with error code 70, its place and the abort, and the run still writes
    // its summary.
    const qsizetype at = l.indexOf("FEL: Felkod 70 Åtkomst nekad (Jobb: A)");
    ASSERT_GE(at, 0) << logText().toStdString();
    EXPECT_EQ(l.at(at + 1), "Plats: Utför backup, utför");
    EXPECT_EQ(l.at(at + 2), "Backupen avbröts.");
    EXPECT_EQ(l.last(), "  Backup slutfördes med fel!");
    EXPECT_TRUE(l.contains("  Totalt 1 fel."));
    EXPECT_TRUE(w->cmdkörbackup->isEnabled());
    // The error image is shown once the run is over.
    EXPECT_FALSE(w->imgerr->isHidden());
    EXPECT_TRUE(w->runHadErrors());
}

TEST_F(RunDriverTest, ASimulatedRunCopiesNothingAndSavesAfterItsResultWindow) {
    const QString src = work("src"), dst = work("backup");
    write(src + "/a.txt");
    testutil::makeDir(dst);
    testutil::writeJob(path("Listor"), job("A", src, dst));
    frmutförbackup* w = window({"A"});
    w->chkbackupsimulera->setChecked(true);
    bool savedBefore = true;
    // The callback runs while the simulation window is open; no saved log exists yet, so saving
    // happens only after that window closes.
    dialogs().expectWindow("frmsimuleradbackup",
                           [&](QWidget*) { savedBefore = QDir(path("Sparade loggar")).exists(); });
    runManual(w);
    EXPECT_FALSE(savedBefore);
    EXPECT_FALSE(QFile::exists(dst + src + "/a.txt"));
    EXPECT_EQ(log().at(1).left(24), "Simulerad Backup utförd ");
    EXPECT_TRUE(log().contains("  Simulerad backup."));
    ASSERT_EQ(savedLogs().size(), 1);
    EXPECT_TRUE(savedLogs()[0].contains(" Simulerad Backup av A. "));
    // Nor is it shown or remembered as the last backup.
    EXPECT_FALSE(JobFiles(path("Listor"), "A").readLastRun().has_value());
    prog().form<frmmain>()->visa_senaste_backup();
    EXPECT_EQ(prog().form<frmmain>()->Label6->text(), "Senaste Backup:");

    // A second simulation lists the file once, not once per run.
    w->List1->item(0)->setSelected(true);
    int entries = -1;
    dialogs().expectWindow("frmsimuleradbackup",
                           [&](QWidget* win) { entries = win->findChild<QListWidget*>("List1")->count(); });
    runManual(w);
    EXPECT_EQ(entries, 1);
}

TEST_F(RunDriverTest, ACommandLineRunIsSilentUnloadsTheWindowAndMarksItsLastRun) {
    const QString src = work("src"), dst = work("backup");
    write(src + "/a.txt");
    testutil::makeDir(dst);
    testutil::writeJob(path("Listor"), job("A", src, dst));
    frmutförbackup* w = window({"A"}, false);
    QPointer<frmutförbackup> guard(w);
    // The command-line run shows nothing, copies, marks its last run as command-started and
    // unloads the window.
    w->commandline();
    EXPECT_TRUE(QFile::exists(dst + src + "/a.txt"));
    EXPECT_EQ(log().at(1).left(35), "Startkommando-startad Backup utförd");
    EXPECT_EQ(testutil::readLines(path("Listor/A.007")).value(1), "Startad med startkommando");
    EXPECT_EQ(prog().loaded<frmutförbackup>(), nullptr);
    ASSERT_EQ(savedLogs().size(), 1);
    EXPECT_TRUE(savedLogs()[0].contains("Startkommando-startad Backup av A."));
}

TEST_F(RunDriverTest, AJobAskingForARescanPicksUpANewFolderBeforeCopying) {
    const QString src = work("src"), dst = work("backup");
    write(src + "/a.txt");
    testutil::makeDir(dst);
    testutil::JobSpec j = job("A", src, dst);
    // With this option set to JA, the job's folders are scanned again before copying.
    j.options[0] = "JA";
    testutil::writeJob(path("Listor"), j);
    write(src + "/new/b.txt"); // appears after the job was saved
    frmutförbackup* w = window({"A"});
    runManual(w);
    EXPECT_TRUE(QFile::exists(dst + src + "/new/b.txt")) << logText().toStdString();
    // The new folder is added to the job's folder list in A.000.
    EXPECT_TRUE(testutil::readLines(path("Listor/A.000")).contains(src + "/new")) << syslog().toStdString();
    // The main window's title ends as the plain program title.
    EXPECT_EQ(prog().form<frmmain>()->windowTitle(), "Tamrel Backup");
}

TEST_F(RunDriverTest, MissingDrivesAndFoldersAreComparedByWholePathPieces) {
    const QString src = work("src"), dst = work("backup");
    write(src + "/a.txt");
    testutil::makeDir(dst);
    // One drive's name is the start of the other's, as "/mnt/usb" is of "/mnt/usb2"; so are two
    // missing folders' names. A second job on one drive leaves one entry and one error for it.
    const QString usb = "/mnt/tamrel-absent-" + QString::number(QCoreApplication::applicationPid());
    // Each row is a job name, a folder, and the value for the missing-drive option; for D both
    // folders are taken and the third field serves as a folder too.
    const QStringList jobs[] = {{"A", usb + "2/x", "NEJ"},
                                {"B", usb + "/x", "NEJ"},
                                {"C", usb + "/x", "JA"},
                                {"D", src + "/foto", src + "/foto2"},
                                {"E", usb + "/x", "NEJ"}};
    for (const QStringList& d : jobs) {
        testutil::JobSpec j = job(d[0], src, dst + "/" + d[0]);
        testutil::makeDir(j.backupFolder);
        j.folders += d[0] == "D" ? d.mid(1) : d.mid(1, 1);
        j.options[4] = d[2];
        testutil::writeJob(path("Listor"), j);
    }
    frmutförbackup* w = window({"A", "B", "E"});
    runManual(w);
    // Drives are compared by whole path pieces: usb2 is not on usb, so A and B each get an entry,
    // while E adds nothing beside B, giving two errors.
    EXPECT_EQ(w->engine().listsaknadenhet,
              QStringList({"FEL: Enhet " + usb + "2 saknas.", "FEL: Enhet " + usb + " saknas."}));
    EXPECT_EQ(w->lblantalfel->text(), "2");
    runManual(window({"A", "C"}));
    // With C lenient, usb's entry loses its FEL prefix and only usb2 counts, giving one error.
    EXPECT_EQ(w->engine().listsaknadenhet,
              QStringList({"FEL: Enhet " + usb + "2 saknas.", "Enhet " + usb + " saknas."}));
    EXPECT_EQ(w->lblantalfel->text(), "1");
    runManual(window({"D"}));
    // foto2 is not inside foto, so both missing folders are reported, giving two errors.
    EXPECT_EQ(log().mid(log().indexOf(src + "/foto2"), 2), QStringList({src + "/foto2", src + "/foto"}));
    EXPECT_EQ(w->lblantalfel->text(), "2");
}

TEST_F(RunDriverTest, ARunIsRefusedWhileAnotherProcessHoldsTheProgramFoldersLock) {
    const QString src = work("src"), dst = work("backup");
    write(src + "/a.txt");
    testutil::makeDir(dst);
    testutil::writeJob(path("Listor"), job("A", src, dst));
    testutil::writeLines(path("log.txt"), {"the other run's log"});
    // Another holder of the program folder's run lock stands for a run from another process.
    QLockFile other(path(RunDriver::lockFileName()));
    ASSERT_TRUE(other.tryLock(0));
    frmutförbackup* w = window({"A"});
    dialogs().expectWindow("frmerror", [](QWidget* win) {
        EXPECT_TRUE(static_cast<frmerror*>(win)->lblfel->toPlainText().startsWith(
            "FEL! En annan körning pågår redan från den här programmappen."));
    });
    w->cmdkörbackup_Click();
    EXPECT_TRUE(w->runHadErrors());
    EXPECT_FALSE(QFile::exists(dst + src + "/a.txt"));
    // The refused run leaves the other run's log.txt as it was.
    EXPECT_EQ(log(), QStringList({"the other run's log"}));

    // A lock file that names no process (cut short when the power went) is taken over.
    other.unlock();
    // An empty lock file names no process, so the next run takes it over and removes it when done.
    testutil::writeFile(path(RunDriver::lockFileName()), "");
    runManual(w);
    EXPECT_TRUE(QFile::exists(dst + src + "/a.txt"));
    EXPECT_FALSE(QFile::exists(path(RunDriver::lockFileName())));
}

} // namespace
