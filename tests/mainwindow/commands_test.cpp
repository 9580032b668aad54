/*
 * Tests the main window's commands. These are starting a backup run, the toolbar presses, target
 * folders for each path type, the folder menus, the test buttons and opening folder copying.
 * addJobs writes job files and then reloads the job list through the load button. Dialogs and
 * started programs are declared on the dialog stub before the action that shows them.
 */
#include "core/error_dialog.h"
#include "foldersync/sync_window.h"
#include "mainwindow/main_window.h"
#include "mainwindow/old_backup_window.h"
#include "mainwindow/settings_window.h"
#include "run/backup_window.h"
#include "support/fixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Declares the next expected "frmerror" window and checks its text while it is open. It must be
// called before the action.
void expectErrorDialog(platform::Dialogs& d, const QString& text) {
    d.expectWindow("frmerror", [text](QWidget* w) {
        auto* e = static_cast<frmerror*>(w);
        EXPECT_EQ(e->lblfel->toPlainText(), text);
    });
}
} // namespace

class CommandsTest : public ProgramTest {
  protected:
    void addJobs(const QStringList& names) {
        for (const QString& n : names) {
            testutil::JobSpec j;
            j.name = n;
            j.backupFolder = work("backup");
            j.mainFolders = {"/data/Dokument"};
            testutil::writeJob(path("Listor"), j);
        }
        // Reloading makes the jobs just written appear in the main window.
        m()->cmdload_Click();
    }
    frmmain* m() { return prog().form<frmmain>(); }
};

TEST_F(CommandsTest, BackupCommandFillsTheWindowOnceAndRefusesAnEmptyList) {
    m();
    expectErrorDialog(dialogs(), "Det finns inga jobb att utföra!");
    m()->cmdkör_Click();
    // An empty job list shows the error and leaves the run window hidden.
    EXPECT_FALSE(prog().form<frmutförbackup>()->isVisible());

    addJobs({"Bilder", "Dokument"});
    frmutförbackup* b = prog().form<frmutförbackup>();
    // A leftover row shows that the list is filled afresh on the first run, giving two rows.
    b->List1->addItem("kvar från förr");
    m()->cmdkör_Click();
    ASSERT_EQ(b->List1->count(), 2);
    EXPECT_EQ(b->List1->item(1)->text(), "Dokument");
    EXPECT_TRUE(b->isVisible());
    m()->cmdkör_Click(); // already visible: shown again, nothing added
    EXPECT_EQ(b->List1->count(), 2);
    b->hide();
}

TEST_F(CommandsTest, ToolbarRunsItsCommandsOnThePress) {
    addJobs({"Bilder"});
    auto* pic = m()->findChild<QWidget*>("picutför");
    ASSERT_NE(pic, nullptr);
    QTest::mousePress(pic, Qt::LeftButton);
    EXPECT_TRUE(prog().form<frmutförbackup>()->isVisible());
    prog().form<frmutförbackup>()->hide();
    // The about item's image runs the old-backup check.
    auto* img = m()->findChild<QWidget*>("imgom");
    ASSERT_NE(img, nullptr);
    // Gives the job a backup date from 2000, so the check shows the old-backup label.
    testutil::writeLines(path("Listor/Bilder.007"), {"2000-01-01 10:00", "Manuell"});
    QTest::mousePress(img, Qt::LeftButton);
    EXPECT_TRUE(m()->lblgammalbackup->isVisibleTo(m()));
}

TEST_F(CommandsTest, TargetFoldersOfMainFoldersForEveryPathType) {
    program().job().txtbackupmapp = "/mnt/usb/Säk";
    program().job().txtsökvägtyp = "0";
    program().job().readChoices();
    // With path type 0, the whole main-folder path is added below the backup folder, ending in
    // "/".
    EXPECT_EQ(m()->targetFolderOfMainFolder("/data/Dokument"), "/mnt/usb/Säk/data/Dokument/");
    program().job().combomappar = {"/data/Foto/2009"};
    program().job().txtsökvägtyp = "1";
    program().job().txtabsolutsökväg_huvudmapp = "NEJ";
    program().job().readChoices();
    // With path type 1 and "NEJ", the target is the backup folder itself. With "JA", only the last
    // part of the path ("2009") is added.
    EXPECT_EQ(m()->targetFolderOfMainFolder("/data/Foto/2009"), "/mnt/usb/Säk/");
    program().job().txtabsolutsökväg_huvudmapp = "JA";
    program().job().readChoices();
    EXPECT_EQ(m()->targetFolderOfMainFolder("/data/Foto/2009"), "/mnt/usb/Säk/2009/");
}

TEST_F(CommandsTest, FolderMenuShowsAtMostFiftyPairsAndMissingFoldersAreReported) {
    m();
    QStringList mains;
    for (int i = 0; i < 60; ++i)
        mains << QString("/data/m%1").arg(i);
    program().job().combomappar = mains;
    program().job().txtbackupmapp = "/b";
    m()->showRecord();
    m()->setCombomapparIndex(0);
    m()->cmdöppnamålmapp_Click();
    frmsetup* s = prog().form<frmsetup>();
    // Of 60 main folders, the menu holds 50, so index 49 is the last entry.
    EXPECT_EQ(s->mnukällmapp[49]->text(), "/data/m49");
    EXPECT_TRUE(s->mnukällmapp[49]->isVisible());
    EXPECT_EQ(s->mnumålmapp[0]->text(), "/b/data/m0/");

    expectErrorDialog(dialogs(), "Mappen existerar inte.\n/data/m0");
    // A source folder that does not exist gives an error dialog instead of being opened.
    s->mnukällmapp[0]->trigger();
    testutil::makeDir(work("finns"));
    dialogs().expectOpenUrl(work("finns"));
    m()->openFolder(work("finns"), true);
}

TEST_F(CommandsTest, TestButtonsNeedTheirFile) {
    m();
    dialogs().expectMessage("fil saknas");
    m()->Command1_Click();
    // The second line names the program that Command2 starts. It is only started once the file is
    // present.
    testutil::writeLines(path("_startstopp.txt"), {"Inget sådant fönster", "/usr/bin/true"});
    dialogs().expectStartProgram("/usr/bin/true");
    m()->Command2_Click();
}

TEST_F(CommandsTest, FolderCopyingOpensTheSynchronisationWindowFromButtonAndToolbar) {
    int opened = 0;
    auto expectSync = [&] {
        dialogs().expectWindow("frmmappsync", [&](QWidget* w) {
            ++opened;
            EXPECT_EQ(w->windowTitle(), "Mappkopiering");
            static_cast<frmmappsync*>(w)->cmdstäng->click();
        });
    };
    expectSync();
    m()->findChild<QPushButton*>("cmdsynk")->click();
    // Both ways in open a new window, so the close handler runs twice.
    EXPECT_FALSE(prog().isLoaded<frmmappsync>()); // closing unloads it: each opening starts afresh
    expectSync();
    QTest::mousePress(m()->findChild<QWidget*>("lblsynk"), Qt::LeftButton);
    EXPECT_EQ(opened, 2);
}
