// The main window's New, Edit and Delete commands.
#include "support/fixture.h"

#include "core/job_files.h"
#include "core/operations.h"
#include "editor/editor_script.h"
#include "editor/job_editor_window.h"
#include "mainwindow/main_window.h"
#include "mainwindow/quick_start.h"
#include "platform/accessibility.h"
#include "run/backup_window.h"
#include "support/screen_reader.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

// Fixture for the New, Edit and Delete tests: each test starts with an empty Listor folder and the
// main window form held in main, and writeJob fills that folder with one complete job before a
// command is pressed.
class JobCommandsTest : public ProgramTest {
  protected:
    // The base setup runs first because path() and prog() come from it; Listor is made before any
    // job is written, so writeJob never targets a folder that is not there.
    void SetUp() override {
        ProgramTest::SetUp();
        testutil::makeDir(path("Listor"));
        main = prog().form<frmmain>();
    }
    // The defaults turn every yes/no option off, give path type "0" (the first radio button, as
    // the YesNo test shows) and start the versioning line with "NEJ", so versioning is off unless
    // a test passes its own lists. The five filter lines are the file pattern, the excluded
    // pattern, the excluded file names, the folder filter and the size field that Edit shows in
    // txtexmb. Källa/Under is also made on disk, so that listed folder exists when the job is
    // read.
    void writeJob(const QString& name, const QStringList& options = {"NEJ", "NEJ", "0", "NEJ", "NEJ"},
                  const QStringList& versioning = {"NEJ", "", "", "", ""}) {
        testutil::JobSpec j;
        j.name = name;
        j.folders = {work("Källa"), work("Källa/Under")};
        j.mainFolders = {work("Källa")};
        j.backupFolder = work("Backup");
        j.options = options;
        j.versioning = versioning;
        j.filters = {"*.doc;*.xls", "*.tmp", "Thumbs.db", "Temp", "25"};
        j.excluded = {work("Källa/Ut"), work("Källa/Bort")};
        j.programs = {"thunderbird", "notes.txt"};
        testutil::writeJob(path("Listor"), j);
        testutil::makeDir(work("Källa/Under"));
    }
    frmmain* main = nullptr;
};

// "Backup 1" and "Backup 2" are taken, so the proposal is "Backup 3"; once only file 0 of "Backup
// 1" is removed, that name is proposed again. This shows that file 0 alone decides whether a name
// is taken and that the lowest free number wins.
TEST_F(JobCommandsTest, NewJobIsProposedTheLowestFreeNameInAnEmptyEditor) {
    writeJob(QStringLiteral("Backup 1"));
    writeJob(QStringLiteral("Backup 2"));
    // The callback runs when the editor opens. It checks that a new job starts with only Thumbs.db
    // among the excluded names and no folders, even though the jobs on disk hold more, and with
    // the name field open and the rename button hidden.
    dialogs().expectWindow(QStringLiteral("frmaddmapp"), [](QWidget* w) {
        auto* e = static_cast<frmaddmapp*>(w);
        EXPECT_EQ(e->caption(), QStringLiteral("Nytt jobb"));
        EXPECT_EQ(e->txtnamn->currentText(), QStringLiteral("Backup 3"));
        EXPECT_TRUE(e->txtnamn->isEnabled());
        EXPECT_FALSE(e->cmdbytnamn->isVisibleTo(e));
        ASSERT_EQ(e->listexfiler->count(), 1);
        EXPECT_EQ(e->listexfiler->item(0)->text(), QStringLiteral("Thumbs.db"));
        EXPECT_EQ(e->combomappar->count(), 0);
        // Leave something behind that the next opening must not see.
        e->combomappar->addItem(QStringLiteral("/kvar"));
        e->cmdstäng->click();
    });
    // Set to 1 beforehand, so the check after the call shows that the New command turns it back to
    // 0.
    prog().schema_avstängt = 1;
    main->cmdny_Click();
    EXPECT_EQ(prog().schema_avstängt, 0);
    EXPECT_FALSE(main->chkload);

    // Only file 0 is removed; the other files of "Backup 1" stay, yet the name counts as free.
    QFile::remove(JobFiles(QStringLiteral("Backup 1")).path(0));
    // The "/kvar" entry left by the first opening must not appear, so each opening starts from an
    // empty editor. This callback does not close the editor, and the check below shows that it
    // still ends up unloaded.
    dialogs().expectWindow(QStringLiteral("frmaddmapp"), [](QWidget* w) {
        auto* e = static_cast<frmaddmapp*>(w);
        EXPECT_EQ(e->txtnamn->currentText(), QStringLiteral("Backup 1"));
        EXPECT_EQ(e->combomappar->count(), 0);
        EXPECT_EQ(e->listexfiler->count(), 1);
    });
    main->cmdny_Click();
    // Whatever way the editor was left, nothing of it stays loaded.
    EXPECT_EQ(prog().loaded<frmaddmapp>(), nullptr);
}

// Versioning's first field is empty here, the path type is "1" and every other option is "JA", so
// each control that Edit fills has a value it can be checked against.
TEST_F(JobCommandsTest, EditCopiesTheRecordIntoTheEditor) {
    writeJob(QStringLiteral("Arbete"), {"JA", "JA", "1", "JA", "JA"}, {"", "jpg;png", "5", "3", work("Ver")});
    // A job must be selected before cmdändra_Click; without one, Edit does nothing, as the test
    // below shows.
    editor_script::selectJob(QStringLiteral("Arbete"));
    dialogs().expectWindow(QStringLiteral("frmaddmapp"), [&](QWidget* w) {
        auto* e = static_cast<frmaddmapp*>(w);
        EXPECT_EQ(e->caption(), QStringLiteral("Ändra jobb"));
        EXPECT_EQ(e->txtnamn->currentText(), QStringLiteral("Arbete"));
        EXPECT_FALSE(e->txtnamn->isEnabled());
        EXPECT_TRUE(e->cmdbytnamn->isVisibleTo(e));
        // combomappar holds the one main folder while lstFoundFiles holds both listed folders, and
        // lblCount2 repeats that count of 2.
        EXPECT_EQ(e->combomappar->count(), 1);
        EXPECT_EQ(e->combomappar->currentRow(), 0);
        EXPECT_EQ(e->lstFoundFiles->count(), 2);
        EXPECT_EQ(e->lblCount2->text(), QStringLiteral("2"));
        EXPECT_EQ(e->listexmappar, QStringList({work("Källa/Ut"), work("Källa/Bort")}));
        // The button label carries the number of excluded folders: two entries in listexmappar
        // give "(2 mappar)".
        EXPECT_EQ(e->cmdexmappar->text(), QStringLiteral("Exkludera mappar... (2 mappar)"));
        EXPECT_EQ(e->txtbackupmapp->currentText(), work("Backup"));
        EXPECT_EQ(e->txtpattern.text(), QStringLiteral("*.doc;*.xls"));
        EXPECT_EQ(e->txtexpattern.text(), QStringLiteral("*.tmp"));
        EXPECT_EQ(e->txtexfiler.text(), QStringLiteral("Thumbs.db"));
        EXPECT_EQ(e->txtmappfilter.text(), QStringLiteral("Temp"));
        EXPECT_EQ(e->txtexmb->text(), QStringLiteral("25"));
        // The first programs line goes to the stop field and the second to the start field.
        EXPECT_EQ(e->txtstartstopp_stopp.text(), QStringLiteral("thunderbird"));
        EXPECT_EQ(e->txtstartstopp_start.text(), QStringLiteral("notes.txt"));
        EXPECT_TRUE(e->chkuppdateramappar->isChecked());
        EXPECT_TRUE(e->chksynkroniseraej->isChecked());
        EXPECT_TRUE(e->chkignorerasaknadenhet->isChecked());
        // Path type "1" picks the second radio button, and only then is the main-folder box
        // enabled; it is ticked because option four is "JA".
        EXPECT_TRUE(e->optsökvägtyp[1]->isChecked());
        EXPECT_TRUE(e->chkabsolutsökväg_huvudmapp->isChecked());
        EXPECT_TRUE(e->chkabsolutsökväg_huvudmapp->isEnabled());
        // An empty versioning line counts as on; only "NEJ" is off.
        EXPECT_TRUE(e->chkversionshantering->isChecked());
        EXPECT_EQ(e->txtversionpattern.text(), QStringLiteral("jpg;png"));
        EXPECT_EQ(e->txtversion_mb->text(), QStringLiteral("5"));
        EXPECT_EQ(e->txtversionmax->text(), QStringLiteral("3"));
        EXPECT_EQ(e->txtversionmapp->text(), work("Ver"));
    });
    main->cmdändra_Click();
}

// Lowercase "ja", "JA " with a trailing space and empty fields all read as no. An empty path type
// falls back to the first radio button, and a versioning line of "NEJ" leaves versioning off.
TEST_F(JobCommandsTest, YesNoFieldsCountAsYesOnlyWhenExactlyJa) {
    writeJob(QStringLiteral("Svag"), {"ja", "", "", "JA ", ""}, {"NEJ", "", "", "", ""});
    editor_script::selectJob(QStringLiteral("Svag"));
    dialogs().expectWindow(QStringLiteral("frmaddmapp"), [](QWidget* w) {
        auto* e = static_cast<frmaddmapp*>(w);
        EXPECT_FALSE(e->chkuppdateramappar->isChecked());
        EXPECT_FALSE(e->chksynkroniseraej->isChecked());
        EXPECT_FALSE(e->chkabsolutsökväg_huvudmapp->isChecked());
        EXPECT_FALSE(e->chkignorerasaknadenhet->isChecked());
        EXPECT_TRUE(e->optsökvägtyp[0]->isChecked());
        EXPECT_FALSE(e->chkversionshantering->isChecked());
    });
    main->cmdändra_Click();
}

// With no job selected, Edit, Delete and ändra_inställning each return without opening the editor.
TEST_F(JobCommandsTest, EditAndDeleteWithoutASelectedJobDoNothing) {
    main->cmdändra_Click();
    main->cmdtabort_Click();
    main->ändra_inställning();
    EXPECT_EQ(prog().loaded<frmaddmapp>(), nullptr);
}

// Delete asks first. No leaves every file and the selection as they were. Yes removes files 0 to 9
// but keeps file 10 and clears the backup folder from the current-job record.
TEST_F(JobCommandsTest, DeleteRemovesTheSetButNotTheExtraFileAfterAYes) {
    writeJob(QStringLiteral("Gammal"));
    const JobFiles job(QStringLiteral("Gammal"));
    // Files 7 and 10 are written by hand so that the job also has a last-run file and a file
    // numbered above nine.
    testutil::writeLines(job.path(7), {"2026-01-01 10:00", "Manuell"});
    testutil::writeLines(job.path(10), {"extra"});
    editor_script::selectJob(job.name());

    dialogs().expectMessage(QStringLiteral("Vill du ta bort det här jobbet (Gammal)?"), platform::Answer::No);
    main->cmdtabort_Click();
    for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10})
        EXPECT_TRUE(job.hasFile(n)) << n;
    // After a No, the combo still shows the job, so the selection was not touched.
    EXPECT_EQ(main->comboinställningar->currentText(), job.name());

    dialogs().expectMessage(QStringLiteral("Vill du ta bort det här jobbet (Gammal)?"),
                            platform::Answer::Yes);
    main->cmdtabort_Click();
    for (int n = 0; n <= 9; ++n)
        EXPECT_FALSE(QFile::exists(job.path(n))) << n;
    EXPECT_TRUE(job.hasFile(10));
    // The record no longer holds the deleted job's backup folder.
    EXPECT_TRUE(program().job().txtbackupmapp.isEmpty());
}

// While an operation holds the gate (a run, here held as a run holds it), a screen reader finds the
// job commands unavailable, hears why, and its presses do nothing: no editor opens over the run,
// nothing is deleted, no second run starts. Once the gate is free the same press opens the editor.
TEST_F(JobCommandsTest, AScreenReaderReachesNoJobCommandWhileAnOperationGoesOnAndHearsWhy) {
    // The test reruns itself in a child process with accessibility on. The parent returns once the
    // child is done, and skips with the child's problem text if the child reported one.
    if (!testutil::inAccessibleChild()) {
        if (const QString problem = testutil::runInAccessibleChild(); !problem.isEmpty())
            GTEST_SKIP() << problem.toStdString();
        return;
    }
    platform::installAccessibility();
    writeJob(QStringLiteral("Arbete"));
    // The job list is loaded and the window shown so the screen reader can find the toolbar
    // buttons as showing objects; row 0 selects the only job.
    main->cmdload_Click();
    main->framesnabbstart->hide(); // it would cover the toolbar
    main->show();
    main->listinställningar->setCurrentRow(0);
    testutil::ScreenReader reader;
    // An empty problem string means the reader connected.
    ASSERT_EQ(reader.problem, QString());
    {
        // The operation holds the gate only for this block, and its name appears in each button's
        // description. When the block ends it is released, which is why Edit is enabled again
        // further down.
        Operation run(QStringLiteral("backupkörning"));
        ASSERT_TRUE(run);
        for (const char* name : {"Nytt jobb", "Ändra", "Ta bort", "Kör backup på detta jobb direkt",
                                 "Läs in och uppdatera mappstrukturen för markerat jobb"}) {
            SCOPED_TRACE(name);
            const testutil::ScreenReader::Object o = reader.findShowing(QString::fromUtf8(name));
            ASSERT_TRUE(o.valid());
            EXPECT_FALSE(reader.enabled(o));
            EXPECT_TRUE(reader.description(o).contains("en annan åtgärd pågår (backupkörning)"))
                << reader.description(o).toStdString();
            reader.press(o);
            QTest::qWait(150); // a press acts once it has been answered
        }
        // The text after << is built only when the check fails, so front() is read only when
        // calls() is not empty.
        EXPECT_TRUE(dialogs().calls().empty()) << dialogs().calls().front().text.toStdString();
        EXPECT_EQ(prog().loaded<frmaddmapp>(), nullptr);
        EXPECT_EQ(prog().loaded<frmutförbackup>(), nullptr);
        EXPECT_TRUE(JobFiles(QStringLiteral("Arbete")).exists());
    }
    // With the gate free, the same Edit button is enabled, its description no longer gives the
    // reason, and a press opens the editor.
    const testutil::ScreenReader::Object edit = reader.findShowing(QStringLiteral("Ändra"));
    EXPECT_TRUE(reader.enabled(edit));
    EXPECT_FALSE(reader.description(edit).contains("åtgärd pågår"));
    bool opened = false;
    dialogs().expectWindow(QStringLiteral("frmaddmapp"), [&](QWidget*) { opened = true; });
    reader.press(edit);
    // Waits at most 50 × 20 ms = 1 s, stopping as soon as the editor has opened.
    for (int i = 0; i < 50 && !opened; ++i)
        QTest::qWait(20);
    EXPECT_TRUE(opened);
    main->hide();
}

// A job command that cannot act while a run goes on says why in a box that does not wait: the run
// that yielded to let the press through goes on at once.
TEST_F(JobCommandsTest, ARefusedJobCommandSaysWhyWithoutHoldingUpTheRun) {
    // The window is never shown and dialogs are left unscripted, so each refused command puts up a
    // real message box. Every 500 ms the guard closes any modal widget that is still up and
    // records its name.
    writeJob(QStringLiteral("Arbete"));
    main->cmdload_Click();
    main->listinställningar->setCurrentRow(0);
    main->comboinställningar->setCurrentIndex(0);
    Operation run(QStringLiteral("backupkörning"));
    ASSERT_TRUE(run);
    // Real boxes are needed here, so scripting is switched off for the loop and back on at the
    // end.
    dialogs().setScripted(false);
    // A box that waited would hold the run up: one still waiting after a while is closed, and fails.
    QStringList waited;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            waited << modal->objectName();
            modal->close();
        }
    });
    guard.start(500);
    frmmain* m = main;
    // Each entry pairs the label used in the trace with the command it calls; the lambdas copy the
    // window pointer m.
    const struct {
        const char* what;
        std::function<void()> command;
    } commands[] = {{"Nytt jobb", [m] { m->cmdny_Click(); }},
                    {"Ändra", [m] { m->cmdändra_Click(); }},
                    {"Ta bort", [m] { m->cmdtabort_Click(); }},
                    {"Kör backup på detta jobb direkt", [m] { m->cmdbackupdirekt_Click(); }},
                    {"Läs in och uppdatera mappstrukturen", [m] { m->cmduppdateraallt_Click(); }}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        c.command();
        // If a command had shown a modal box, the call would not return until the guard closed it,
        // and waited would then hold its name; a null modal widget here means the call came back
        // at once.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Exactly one visible QMessageBox must give the reason. It is closed so the next command's
        // count starts from zero.
        int told = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                EXPECT_TRUE(box->text().contains("en annan åtgärd pågår (backupkörning)"))
                    << box->text().toStdString();
                ++told;
                box->close();
            }
        EXPECT_EQ(told, 1);
    }
    guard.stop();
    dialogs().setScripted(true);
    // An empty list shows that no box had to be closed by the guard.
    EXPECT_EQ(waited, QStringList());
    EXPECT_TRUE(JobFiles(QStringLiteral("Arbete")).exists());
    EXPECT_EQ(prog().loaded<frmutförbackup>(), nullptr);
}
