/*
 * Drives the folder synchronisation window frmmappsync through its widgets and checks what each
 * run leaves behind: copied files, log.txt, the copy under "Sparade loggar", the system log, the
 * window's own log box and the history file setup_synkmappar.ini. The SyncWindow fixture fixes the
 * program clock at at() and names two work folders A and B, so every timestamp and saved log name
 * can be compared as exact text. Dialogs are answered through expectations on dialogs() that must
 * be registered before the click that opens them, because the dialog is modal and the click
 * returns only once it is answered. Tests that rewrite the history file call restartProgram so
 * that a new window reads it.
 */
#include "foldersync/sync_window.h"
#include "support/accessible.h"
#include "support/e2e.h"
#include "sync_support.h"

#include "core/error_dialog.h"
#include "core/operations.h"
#include "foldersync/sync_engine.h"
#include "platform/accessibility.h"
#include "platform/click_label.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/run_lock.h"
#include "run/run_driver.h"
#include "run/simulation_window.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <functional>

using synctest::at;

namespace {

// Fixture shared by every window test; a and b are the two work folders, and they exist on disk
// only once a test writes into them or calls makeDir.
class SyncWindow : public ProgramTest {
  protected:
    // The base SetUp runs first so that prog() exists; the fixed clock is what the "12:00" log
    // headers and the "12.00.00" saved log names are checked against.
    void SetUp() override {
        ProgramTest::SetUp();
        prog().clock.setNow(at());
        a = work("A");
        b = work("B");
    }
    // Looked up again on every call rather than kept, because several tests call restartProgram or
    // unload the window and then use win() to reach the new one.
    frmmappsync* win() { return prog().form<frmmappsync>(); }
    // Sets the edit text only. No history entry is chosen and activated is not emitted, so the
    // partner lookup that a choice from a drop-down starts does not run here.
    void folders(const QString& one, const QString& two) {
        win()->txtmapp1->setEditText(one);
        win()->txtmapp2->setEditText(two);
    }
    // The system log is written with CRLF line ends; turning them into "\n" lets expectations use
    // plain newlines.
    QString syslog() { return QString(prog().systemLog().text()).replace("\r\n", "\n"); }
    // log.txt read line by line; its header is an empty line, the header text and another empty
    // line, which is why content checks start at index 3.
    QStringList log() { return testutil::readLines(path("log.txt")); }
    // Lists files only. When the folder was never made, QDir gives an empty list, so a count of
    // zero also covers "no folder".
    QStringList savedLogs() { return QDir(path("Sparade loggar")).entryList(QDir::Files); }
    // The message reporter's dialog, with a text that contains `contains`.
    void expectReport(const QString& contains) {
        // Registered before the action that reports. The callback checks the message text and then
        // presses OK, because the modal error dialog would otherwise keep the click from
        // returning.
        dialogs().expectWindow("frmerror", [contains](QWidget* w) {
            auto* d = static_cast<frmerror*>(w);
            EXPECT_TRUE(d->lblfel->toPlainText().contains(contains))
                << d->lblfel->toPlainText().toStdString();
            d->cmdok->click();
        });
    }
    // The look the window returns to after a finished, refused or failed run: setup frame visible,
    // progress frame Frame2 hidden, Kör enabled, Stäng shown and Avbryt hidden.
    void expectIdleLook() {
        frmmappsync* w = win();
        EXPECT_TRUE(w->Frame1->isEnabled());
        EXPECT_FALSE(w->framesetup->isHidden());
        EXPECT_TRUE(w->Frame2->isHidden());
        EXPECT_TRUE(w->cmdkör->isEnabled());
        EXPECT_FALSE(w->cmdstäng->isHidden());
        EXPECT_TRUE(w->cmdavbryt->isHidden());
    }
    // Sends the two events in the order the desktop does. The accepted drag-enter is asserted
    // first because Qt delivers a drop only to a target that accepted the enter.
    void drop(QComboBox* field, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        // As the desktop delivers it: the drag enters the field, then the drop follows.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field->lineEdit(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent e(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field->lineEdit(), &e);
    }

    QString a, b;
};

// The first case has two lists and no "par" line. The window presets the newest folder 1, leaves
// field 2 empty and still fills field 2's drop-down with both entries. The second case ends with
// the mark, so both newest entries are preset as a pair.
TEST_F(SyncWindow, OpensIdleWithTheNewestPairPreset) {
    // An earlier version's lists pair nothing: their two newest were never run together.
    testutil::writeLines(path("setup_synkmappar.ini"), {"/ny/a*/gammal/a*", "/gammal/b*/ny/b*"});
    EXPECT_EQ(win()->txtmapp1->currentText(), "/ny/a");
    EXPECT_EQ(win()->txtmapp2->currentText(), "");
    EXPECT_EQ(win()->txtmapp2->count(), 2);
    // A restart is needed because the window reads the history file only when it is loaded.
    restartProgram();

    testutil::writeLines(path("setup_synkmappar.ini"), {"/ny/a*/gammal/a*", "/ny/b*/gammal/b*", "par"});
    frmmappsync* w = win();
    EXPECT_EQ(w->txtmapp1->currentText(), "/ny/a");
    EXPECT_EQ(w->txtmapp1->count(), 2);
    EXPECT_EQ(w->txtmapp2->currentText(), "/ny/b");
    // Both directions are ticked and simulation is off by default, so a plain click on Kör copies
    // both ways.
    EXPECT_TRUE(w->chkfrånsökväg1->isChecked() && w->chkfrånsökväg2->isChecked());
    EXPECT_FALSE(w->chksimulera->isChecked());
    EXPECT_TRUE(w->Frame3->isHidden());
    expectIdleLook();
}

// Checks with testutil::unnamedControls that every control has an accessible name, both in the
// idle look and in the looks a run brings up.
TEST_F(SyncWindow, EveryControlHasANameInEachLook) {
    platform::installAccessibility();
    frmmappsync* w = win();
    w->show();
    EXPECT_EQ(testutil::unnamedControls(w), QStringList());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w->txtmapp1)->text(QAccessible::Name), "Mapp 1");
    // The running look, and the log view over it.
    w->Frame2->show();
    // The running look is set up by hand, the same three changes a run makes, without starting
    // one.
    w->framesetup->hide();
    w->cmdavbryt->show();
    EXPECT_EQ(testutil::unnamedControls(w), QStringList());
    // Placed where a finished run puts the log view, at (8, 0), as the full-run test checks.
    w->Frame3->setGeometry(8, 0, 600, 400);
    w->Frame3->show();
    EXPECT_EQ(testutil::unnamedControls(w), QStringList());
    w->hide();
}

// Choosing one folder of a pair from its history brings its partner; a run with the wrong
// partner would overwrite one folder's files with another's.
TEST_F(SyncWindow, AFolderChosenFromAHistoryBringsThePartnerItWasUsedWith) {
    // Four separate folders, so that each pair below differs in both fields and a wrong partner
    // would show.
    const QString jobb = work("Jobb"), jobbUsb = work("JobbUSB"), privat = work("Privat"),
                  privatUsb = work("PrivatUSB");
    for (const QString& f : {jobb, jobbUsb, privat, privatUsb})
        testutil::makeDir(f);
    // Each click is a full run that puts its pair on top of the history, so the Privat pair ends
    // up newest.
    for (const auto& [one, two] : {std::pair{jobb, jobbUsb}, std::pair{privat, privatUsb}}) {
        folders(one, two);
        win()->cmdkör->click();
    }
    restartProgram();
    frmmappsync* w = win();
    const auto choose = [](QComboBox* field, const QString& text) {
        const int i = field->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        field->setCurrentIndex(i);
        // setCurrentIndex alone does not emit activated, because Qt sends that signal only for a
        // user's choice. Emitting it here stands for the click that makes the window look up the
        // partner.
        emit field->activated(i); // as the drop-down's list reports a click on an entry
    };
    // After the restart the newest pair, the second run's, is preset.
    EXPECT_EQ(w->txtmapp2->currentText(), privatUsb);
    choose(w->txtmapp1, jobb);
    EXPECT_EQ(w->txtmapp2->currentText(), jobbUsb);
    // The lookup works from either field: choosing in field 2 fills field 1.
    choose(w->txtmapp2, privatUsb);
    EXPECT_EQ(w->txtmapp1->currentText(), privat);

    // A file an earlier version wrote out of step tells no pairs: the other field is left empty.
    testutil::writeLines(path("setup_synkmappar.ini"), {jobb + "*" + privat + "*", jobbUsb + "*"});
    // Two lists of different lengths with no mark give no partner for any entry.
    restartProgram();
    choose(win()->txtmapp1, privat);
    EXPECT_EQ(win()->txtmapp2->currentText(), "");
}

// With both directions unticked the run is refused before anything is written: no history file
// appears and log.txt keeps the previous run's text.
TEST_F(SyncWindow, WithoutADirectionOnlyTheMessageIsShown) {
    testutil::writeLines(path("log.txt"), {"förra körningen"});
    folders(a, b);
    win()->chkfrånsökväg1->setChecked(false);
    win()->chkfrånsökväg2->setChecked(false);
    expectReport("Du måste välja åt vilket håll kopieringen ska ske.");
    win()->cmdkör->click();
    EXPECT_FALSE(QFile::exists(path("setup_synkmappar.ini")));
    EXPECT_EQ(log(), QStringList({"förra körningen"}));
}

// The first history line is empty and the second holds one folder. A run with an empty Mapp 2 must
// leave that file as it was.
TEST_F(SyncWindow, AnEmptyFolderFieldMakesNoPairAndStartsNoRun) {
    testutil::writeLines(path("setup_synkmappar.ini"), {"", "/b*"});
    folders(a, "");
    win()->cmdkör->click();
    EXPECT_EQ(testutil::readLines(path("setup_synkmappar.ini")), QStringList({"", "/b*"}));
    // The log header is written even though no run starts, so the empty-field check comes after
    // the log is begun.
    EXPECT_EQ(log(), QStringList({"", "Mappsynkronisering utförd 2024-03-01  12:00", ""}));
    EXPECT_FALSE(syslog().contains("Startade mappsynkronisering."));
    // Folder A was never created, and the refusal does not create it either.
    EXPECT_FALSE(QDir(a).exists());
    expectIdleLook();
}

TEST_F(SyncWindow, ARunEndsWithItsSummaryTheLogViewAndASavedCopy) {
    // Timestamps a minute before the fixed clock, so both files count as settled, existing files.
    testutil::writeFile(a + "/ett.txt", "1", at(-60));
    testutil::writeFile(b + "/två.txt", "22", at(-60));
    folders(a, b);
    win()->cmdkör->click();

    EXPECT_EQ(testutil::readBytes(b + "/ett.txt"), "1");
    EXPECT_EQ(testutil::readBytes(a + "/två.txt"), "22");
    const QStringList lines = log();
    // New files are logged with a leading "+" and their target path, folder 1's file first because
    // the 1 -> 2 pass runs first.
    EXPECT_EQ(lines.mid(0, 5), QStringList({"", "Mappsynkronisering utförd 2024-03-01  12:00", "",
                                            "+ " + b + "/ett.txt", "+ " + a + "/två.txt"}));
    // Index 5 is skipped. From index 6 on comes the summary block that summaryBlock builds, ending
    // with the size in MB with a decimal comma.
    EXPECT_EQ(lines.mid(6),
              QStringList({"", "Mappsynkronisering klar.", "2 filer kopierades.", "", "",
                           "2 filer kopierades totalt", "2 nya filer kopierades (exkl. ev. skyddade filer)",
                           "0 ändrade filer kopierades (exkl. ev. skyddade filer)",
                           "0 skyddade filer kopierades", "  0 filer misslyckades", "0,00 MB"}));
    EXPECT_EQ(savedLogs(),
              QStringList({"log 2024-03-01 12.00.00 Mappsynkronisering. 2 filer kopierades. 0,00 MB.txt"}));
    // The pair is written on top, and the "par" line marks the two lists as paired.
    EXPECT_EQ(testutil::readLines(path("setup_synkmappar.ini")), QStringList({a + "*", b + "*", "par"}));

    frmmappsync* w = win();
    expectIdleLook();
    EXPECT_FALSE(w->Frame3->isHidden());
    // The log view is left open over the setup frame after the run, at the same position that
    // EveryControlHasANameInEachLook gives it.
    EXPECT_EQ(w->Frame3->pos(), QPoint(8, 0));
    EXPECT_TRUE(w->Text1->toPlainText().contains("2 nya filer kopierades"));
    EXPECT_EQ(w->lbl2->text(), "Kopierade filer: 2");
    EXPECT_EQ(w->lblCount->text(), "1 mapp");
    EXPECT_FALSE(w->lblCount2->isHidden());
    // Three files were handled: the copy made into folder 2 is looked at again on the way back.
    EXPECT_EQ(w->lblprocent2->text(), "100,0%");
    EXPECT_TRUE(w->imgerr->isHidden());
    const QString box = w->txtloggtext->toPlainText();
    EXPECT_TRUE(box.startsWith(
        "\n12:00:00 Kontrollerar om mapparna finns.\n12:00:00 Räknar upp mappar som ska köras."));
    EXPECT_TRUE(box.endsWith(
        "\n12:00:00 Mapp 1 <- Mapp 2: 1 kopierad fil.\n12:00:00 Mappsynkronisering klar. 2 filer "
        "kopierades."));
    const QString sys = syslog();
    // A line of 47 asterisks marks the start and the end of each run in the system log.
    EXPECT_TRUE(sys.contains(QString(47, '*') + "\n2024-03-01 12:00:00  Startade mappsynkronisering.\n"));
    EXPECT_TRUE(sys.endsWith("Mappsynkronisering klar. 2 filer kopierades.\n2024-03-01 12:00:00  " +
                             QString(47, '*')));

    // Command1 puts the log view away.
    w->Command1->click();
    EXPECT_TRUE(w->Frame3->isHidden());
}

TEST_F(SyncWindow, TheLogViewTakesTheKeyboardAndEnterGivesTheWindowBack) {
    platform::installAccessibility();
    testutil::writeFile(a + "/ett.txt", "1", at(-60));
    testutil::makeDir(b);
    frmmappsync* w = win();
    w->show();
    w->activateWindow();
    // Focus checks are only meaningful once the window is really active; otherwise focusWidget may
    // be null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    folders(a, b);
    w->txtmapp1->setFocus();
    w->cmdkör->click();
    ASSERT_FALSE(w->Frame3->isHidden());
    // The controls under the view cannot be seen, so the keyboard must not stay on them.
    EXPECT_EQ(QApplication::focusWidget(), w->Command1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(w->Frame3->isHidden());
    // Closing the view moves focus to Kör, the visible control the run began from.
    EXPECT_EQ(QApplication::focusWidget(), w->cmdkör);
    // With the view hidden, Enter in a field presses nothing.
    w->txtmapp1->setFocus();
    // Return in the folder field must not press a default button; the log view staying hidden
    // shows that no run ended.
    QTest::keyClick(w->txtmapp1->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(w->Frame3->isHidden());
    w->hide();
}

// The log view covers the window after a run: what lies beneath is neither reached by Tab (where
// Space would start a run or untick "Simulera" unseen) nor showing for a screen reader.
TEST_F(SyncWindow, WhatTheLogViewCoversIsOutOfReach) {
    platform::installAccessibility();
    testutil::writeFile(a + "/ett.txt", "1", at(-60));
    testutil::makeDir(b);
    frmmappsync* w = win();
    testutil::showActive(w);
    folders(a, b);
    w->cmdkör->click();
    ASSERT_FALSE(w->Frame3->isHidden());
    QSet<QWidget*> reached;
    // Thirty Tab presses are more than the window has controls, so the chain wraps around and
    // every reachable widget lands in the set.
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    for (QWidget* c : QList<QWidget*>{w->cmdkör, w->chksimulera, w->txtmapp1, w->cmdstäng, w->lblhjälp}) {
        SCOPED_TRACE(c->objectName().toStdString());
        EXPECT_FALSE(reached.contains(c));
        // Besides being out of the Tab chain, covered controls must report the invisible state to
        // assistive tools.
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(c)->state().invisible);
    }
    EXPECT_TRUE(reached.contains(w->Command1));
    // Once the view is put away, the window is there as it was.
    w->Command1->click();
    expectIdleLook();
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(w->cmdkör)->state().invisible);
    w->hide();
}

TEST_F(SyncWindow, ASimulatedRunShowsWhatCouldBeCopiedAndChangesNothing) {
    // One new file in a subfolder, and one file that is newer in A than in B, so the result counts
    // 1 new and 1 changed.
    testutil::writeFile(a + "/x/ny.txt", "ny", at(-60));
    testutil::writeFile(a + "/ändrad.txt", "ny", at(-10));
    testutil::writeFile(b + "/ändrad.txt", "gammal", at(-60));
    // A snapshot of the whole work tree lets the check after the run prove that nothing changed,
    // including in B.
    const auto before = synctest::snapshot(work(""));
    folders(a, b);
    win()->chksimulera->setChecked(true);
    dialogs().expectWindow("frmsimuleradbackup", [&](QWidget* widget) {
        auto* s = static_cast<frmsimuleradbackup*>(widget);
        EXPECT_EQ(s->lblinfo->text(), "2 filer kan kopieras. 1 ny, 1 ändrad.");
        ASSERT_EQ(s->List1->count(), 2);
        EXPECT_EQ(s->List1->item(0)->text(), "+ " + a + "/x/ny.txt");
        // List2 holds the target side. A new file keeps its "+" prefix and a changed file is
        // listed by path alone.
        EXPECT_EQ(s->List2, QStringList({"+ " + b + "/x/ny.txt", b + "/ändrad.txt"}));
    });
    win()->cmdkör->click();
    EXPECT_EQ(synctest::snapshot(work("")), before);
    EXPECT_FALSE(QDir(b + "/x").exists()); // no counterpart folder in a simulation
    // log.txt lists what would be copied, in the same form as List2.
    EXPECT_EQ(log().mid(3, 2), QStringList({"+ " + b + "/x/ny.txt", b + "/ändrad.txt"}));
    EXPECT_TRUE(syslog().contains("Startade mappsynkronisering. (Simulerad)"));
    EXPECT_TRUE(syslog().contains("Mappsynkronisering klar. 2 filer skulle kopieras. (simulerad)"));
    ASSERT_EQ(savedLogs().size(), 1);

    // Nothing to copy: no result window.
    testutil::writeFile(b + "/x/ny.txt", "ny", at(-60));
    testutil::writeFile(b + "/ändrad.txt", "ny", at(-10));
    win()->cmdkör->click();
}

// A folder 2 inside folder 1 is refused before the history file or log.txt is written and before
// the missing "kopia" folder is made.
TEST_F(SyncWindow, NestedFoldersOrARunningBackupAreRefusedBeforeAnythingIsTouched) {
    testutil::writeFile(a + "/f.txt", "f", at(-60));
    folders(a, a + "/kopia");
    expectReport("Mapp 2 ligger i Mapp 1.");
    win()->cmdkör->click();
    EXPECT_EQ(testutil::treeFiles(a), QStringList({"f.txt"}));
    EXPECT_FALSE(QFile::exists(path("setup_synkmappar.ini")));
    EXPECT_FALSE(QFile::exists(path("log.txt")));

    // Takes the same lock file that a backup run takes in the program folder, so the window finds
    // a run already going.
    platform::FolderLock backup(programDir_.path(), RunDriver::lockFileName());
    ASSERT_EQ(backup.tryTake(), platform::FolderLock::Result::Taken);
    folders(a, b);
    // The question about creating the missing B comes before the lock check. It is answered Yes,
    // yet B must not exist afterwards, so the folder is made only once the lock is won.
    dialogs().expectMessage("Vill du skapa den nu?", platform::Answer::Yes);
    expectReport("FEL! En annan körning pågår redan från den här programmappen.");
    win()->cmdkör->click();
    EXPECT_FALSE(QDir(b).exists());
    EXPECT_FALSE(QFile::exists(path("log.txt")));
    // With the lock free, the same answer lets the run create B and copy f.txt into it.
    backup.release();
    dialogs().expectMessage("Vill du skapa den nu?", platform::Answer::Yes);
    win()->cmdkör->click();
    EXPECT_TRUE(QFile::exists(b + "/f.txt"));
}

TEST_F(SyncWindow, AMissingFolderIsMadeOnlyWhenTheUserSaysSo) {
    testutil::writeFile(a + "/f.txt", "f", at(-60));
    // The parent INTEUSB is missing too, so creation would need two levels.
    const QString typo = work("INTEUSB/B");
    folders(a, typo);
    dialogs().expectMessage("Mappen du valt finns inte.\r\n" + typo + "\r\n\r\nVill du skapa den nu?",
                            platform::Answer::No);
    win()->cmdkör->click();
    // A No answer leaves nothing behind, not even the parent folder, and no log is begun.
    EXPECT_FALSE(QDir(work("INTEUSB")).exists());
    EXPECT_FALSE(QFile::exists(path("log.txt")));
    expectIdleLook();

    dialogs().expectMessage("Vill du skapa den nu?", platform::Answer::Yes);
    win()->cmdkör->click();
    // A Yes answer makes the whole path and the run copies into it.
    EXPECT_TRUE(QFile::exists(typo + "/f.txt"));
}

TEST_F(SyncWindow, AnErrorInAStepStillEndsWithTheSummaryAndTheSavedLog) {
    testutil::writeFile(a + "/sub/f.txt", "f", at(-60));
    testutil::makeDir(b);
    // The fault hits the first copy into B's subfolder; the report names the step, and the run
    // still writes its summary.
    platform::injectFault(b + "/sub/f.txt", ENOSPC); // a full disk ends the folder pass
    folders(a, b);
    expectReport("Utför mappsynkronisering, utför");
    win()->cmdkör->click();

    const QStringList lines = log();
    EXPECT_TRUE(lines.contains("Ett fel uppstod under mappsynkronisering. Felkod 61 " +
                               platform::errorDescription(61) + ". Avbryter mappsynkronisering."));
    // The summary follows the error line, so the error ends the pass but not the run.
    EXPECT_TRUE(lines.contains("Mappsynkronisering klar."));
    EXPECT_EQ(savedLogs().size(), 1);
    EXPECT_FALSE(win()->Frame3->isHidden());
    expectIdleLook();
}

// A folder that cannot be read stops nothing: it is named, counted, said at the end, and the saved
// log's name tells of the error.
TEST_F(SyncWindow, AFolderThatCannotBeReadIsNamedAndTheSavedLogIsMarked) {
    testutil::writeFile(a + "/sub/f.txt", "f", at(-60));
    testutil::writeFile(a + "/g.txt", "g", at(-60));
    testutil::makeDir(b);
    // Only the subfolder fails to read; g.txt at the top is still copied.
    platform::injectFault(a + "/sub", EIO);
    folders(a, b);
    win()->cmdkör->click();

    const QString text = log().join('\n');
    EXPECT_TRUE(text.contains("FEL: mappen kunde inte läsas. Felkod 57 " + platform::errorDescription(57) +
                              " (Jobb: " + a + ")\nFrån: " + a + "/sub\n"))
        << text.toStdString();
    // The count of unreadable folders appears in the summary, apart from the line that names the
    // folder.
    EXPECT_TRUE(text.contains("\n1 mapp kunde inte läsas\n")) << text.toStdString();
    EXPECT_TRUE(QFile::exists(b + "/g.txt"));
    ASSERT_EQ(savedLogs().size(), 1);
    EXPECT_TRUE(savedLogs().first().endsWith("Fel uppstod!.txt")) << savedLogs().first().toStdString();
}

// During a run the window's close box does what "Avbryt" does: it asks, and the window stays.
TEST_F(SyncWindow, CancellingAsksFirstAndTheRunEndsAsCancelled) {
    // Without a run, answering No leaves cmdavbryt_Tag empty; "1" in that field is how a cancel
    // shows.
    frmmappsync* w = win();
    dialogs().expectMessage("Vill du avbryta?", platform::Answer::No);
    w->cmdavbryt_Click();
    EXPECT_EQ(w->cmdavbryt_Tag, "");

    testutil::writeFile(a + "/x/f.txt", "f", at(-60));
    testutil::makeDir(b);
    folders(a, b);
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Avbryt");
        // The question comes while the run lets the window's events through.
        QTimer::singleShot(0, w, [&] {
            EXPECT_FALSE(w->cmdavbryt->isHidden());
            dialogs().expectMessage("Vill du avbryta?", platform::Answer::Yes);
            if (closeBox)
                EXPECT_FALSE(w->close());
            else
                w->cmdavbryt->click();
        });
        w->cmdkör->click();
        EXPECT_TRUE(prog().isLoaded<frmmappsync>());
        EXPECT_EQ(w->cmdavbryt_Tag, "1");
        EXPECT_FALSE(QFile::exists(b + "/x/f.txt"));
        EXPECT_TRUE(log().contains("Mappsynkronisering avbröts."));
        // The close-box path writes the cancel line to the system log twice, and Avbryt writes it
        // once.
        EXPECT_EQ(syslog().count("Mappsynkronisering avbröts. 0 filer kopierades."), closeBox ? 2 : 1);
        EXPECT_TRUE(w->txtloggtext->toPlainText().endsWith(" Mappsynkroniseringen avbröts."));
    }
}

TEST_F(SyncWindow, FoldersComeFromThePickerOrADrop) {
    testutil::makeDir(a);
    testutil::makeDir(b);
    frmmappsync* w = win();
    // The picker is expected with this title; picking A fills field 1.
    dialogs().expectFolder(a, "Leta upp mappen du vill synkronisera, och klicka på Välj");
    w->cmdhämtamapp1->click();
    EXPECT_EQ(w->txtmapp1->currentText(), a);
    dialogs().expectFolder(work("saknas"));
    expectReport("Mappen \"" + work("saknas") + "\" finns inte!");
    // A picked folder that does not exist is reported, and the field keeps its previous text.
    w->cmdhämtamapp1->click();
    EXPECT_EQ(w->txtmapp1->currentText(), a);

    // Of two dropped folders the first is taken.
    drop(w->txtmapp2, {QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)});
    EXPECT_EQ(w->txtmapp2->currentText(), b);
    expectReport("Mapp 2, drag n drop");
    // A URL that is not a local file is reported and leaves the field as it was.
    drop(w->txtmapp2, {QUrl("https://example.org/x")});
    EXPECT_EQ(w->txtmapp2->currentText(), b);
}

TEST_F(SyncWindow, ALogThatCannotBeSavedIsNotedInTheSystemLog) {
    testutil::makeDir(a);
    testutil::makeDir(b);
    // Saving the copy fails, yet the run finishes; the failure goes to the system log with its
    // place and code.
    platform::injectFault(path("Sparade loggar"), EIO);
    folders(a, b);
    win()->cmdkör->click();
    EXPECT_TRUE(
        syslog().contains("FEL! Ett fel uppstod under hantering av loggfil. Plats: Mappsynkronisering, spara "
                          "loggfil i loggmapp. Felkod 57 " +
                          platform::errorDescription(57) + "."));
    EXPECT_TRUE(log().contains("Mappsynkronisering klar."));
}

TEST_F(SyncWindow, ARunHoldsTheOperationGateAndWaitsForNoOtherOperation) {
    testutil::writeFile(a + "/ett.txt", "1", at(-60));
    testutil::writeFile(a + "/två.txt", "2", at(-60));
    testutil::makeDir(b);
    folders(a, b);
    {
        // Holds the operation gate for this block only. Kör is refused with the gate's own text,
        // and neither log.txt nor the history file is written.
        Operation other(QStringLiteral("återställning"));
        expectReport(prog().operations().refusalText());
        win()->cmdkör->click();
        EXPECT_FALSE(QFile::exists(path("log.txt")));
        EXPECT_FALSE(QFile::exists(path("setup_synkmappar.ini")));
    }
    // While the run copies, the gate names it, and the program's stop request cancels it.
    QString during;
    // Called before each file copy. The first call records which operation holds the gate and asks
    // it to stop, so the second file is never copied.
    platform::setCopyHook([&](const QString&, const QString&) {
        during = prog().operations().current();
        prog().operations().requestStop();
    });
    win()->cmdkör->click();
    // The hook is cleared so later code copies normally.
    platform::setCopyHook({});
    EXPECT_EQ(during, "mappkopiering");
    EXPECT_TRUE(QFile::exists(b + "/ett.txt"));
    EXPECT_FALSE(QFile::exists(b + "/två.txt"));
    EXPECT_TRUE(log().contains("Mappsynkronisering avbröts."));
    // The gate is free again after a run ends by a stop request.
    EXPECT_FALSE(prog().operations().busy());
}

TEST_F(SyncWindow, ACommandLineBackupRunsWhileTheSimulationResultWaits) {
    testutil::writeFile(a + "/ny.txt", "ny", at(-60));
    testutil::makeDir(b);
    testutil::writeFile(work("källa") + "/k.txt", "k");
    testutil::makeDir(work("backup"));
    testutil::writeJob(path("Listor"), testutil::jobOver("Jobb", work("källa"), work("backup")));
    folders(a, b);
    win()->chksimulera->setChecked(true);
    // The gate must be free while the simulation result is shown, so a separate command-line run
    // of job "Jobb" can complete with exit code 0.
    dialogs().expectWindow("frmsimuleradbackup", [&](QWidget*) {
        EXPECT_FALSE(prog().operations().busy());
        const testutil::RunResult r = testutil::runProgram(programDir_.path(), {"Jobb"});
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    });
    win()->cmdkör->click();
    // The backup places the source's full path below the backup folder, which is why the two work
    // paths are joined.
    EXPECT_EQ(testutil::readBytes(work("backup") + work("källa") + "/k.txt"), "k");
}

TEST_F(SyncWindow, AFolderNameTheHistoryCannotHoldIsLeftOutOfIt) {
    const struct {
        QString name;
        bool oldFileReadable; // a line break shows in a file an earlier version wrote, a "*" does not
    } cases[] = {{"A*B", false}, {"A\nB", true}, {"A\r\nB", true}, {"A\rB", true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString odd = work(c.name);
        const QString file = "f" + QString::number(++n) + ".txt";
        testutil::writeFile(odd + "/" + file, "f", at(-60));
        // In a hand-written file with no "par" line, the broken name loads nothing into either
        // drop-down.
        if (c.oldFileReadable) {
            testutil::writeLines(path("setup_synkmappar.ini"), {odd + "*", b + "*"});
            restartProgram();
            EXPECT_EQ(win()->txtmapp1->count(), 0);
            EXPECT_EQ(win()->txtmapp2->count(), 0);
        }
        // Started without a history file so that the run's own writing can be checked.
        QFile::remove(path("setup_synkmappar.ini"));
        restartProgram();
        // The clock is set again after the restart, as SetUp sets it.
        prog().clock.setNow(at());
        testutil::makeDir(b);
        folders(odd, b);
        // Only the 1 -> 2 direction, so the single file goes into B.
        win()->chkfrånsökväg2->setChecked(false);
        win()->cmdkör->click();
        EXPECT_TRUE(QFile::exists(b + "/" + file)); // the run itself goes on
        // The pair is left out entirely: two empty list lines and no "par" line.
        EXPECT_EQ(testutil::readLines(path("setup_synkmappar.ini")), QStringList({"", ""}));
        restartProgram();
        EXPECT_EQ(win()->txtmapp1->currentText(), "");
        EXPECT_EQ(win()->txtmapp2->currentText(), "");
    }
}

// A simulation copies nothing: every log of it says what would be copied.
TEST_F(SyncWindow, ASimulatedRunIsMarkedSimulatedAndItsLogsSayWhatWouldBeCopied) {
    // Both directions ticked; only the 1 -> 2 pass has a file, so the window log reports 1 and
    // then 0 files.
    testutil::writeFile(a + "/ny.txt", "ny", at(-60));
    testutil::makeDir(b);
    folders(a, b);
    win()->chkfrånsökväg1->setChecked(true);
    win()->chkfrånsökväg2->setChecked(true);
    win()->chksimulera->setChecked(true);
    dialogs().expectWindow("frmsimuleradbackup", [](QWidget*) {});
    win()->cmdkör->click();
    EXPECT_EQ(log().mid(0, 3),
              QStringList({"", "Simulerad Mappsynkronisering utförd 2024-03-01  12:00", ""}));
    const QString saved =
        "log 2024-03-01 12.00.00 Simulerad Mappsynkronisering. 1 fil skulle kopieras. 0,00 MB.txt";
    ASSERT_EQ(savedLogs(), QStringList({saved}));
    const struct {
        const char* where;
        QString text;
        QStringList says;
    } logs[] = {
        {"window log",
         win()->txtloggtext->toPlainText(),
         {"Mapp 1 -> Mapp 2: 1 fil skulle kopieras.", "Mapp 1 <- Mapp 2: 0 filer skulle kopieras.",
          "Mappsynkronisering klar. 1 fil skulle kopieras. (simulerad)"}},
        {"log view",
         win()->Text1->toPlainText(),
         {"1 fil skulle kopieras.", "1 ny fil skulle kopieras (exkl. ev. skyddade filer)"}},
        {"log.txt", log().join('\n'), {"1 fil skulle kopieras totalt"}},
        {"saved log",
         testutil::readLines(path("Sparade loggar/" + saved)).join('\n'),
         {"1 fil skulle kopieras.", "0 ändrade filer skulle kopieras (exkl. ev. skyddade filer)"}},
        {"system log", syslog(), {"Mappsynkronisering klar. 1 fil skulle kopieras. (simulerad)"}},
    };
    for (const auto& l : logs) {
        for (const QString& line : l.says)
            EXPECT_TRUE(l.text.contains(line)) << l.where << ": " << l.text.toStdString();
        // No log of a simulation may use the past-tense words that a real copy uses.
        EXPECT_FALSE(l.text.contains("kopierade") || l.text.contains("kopierades")) << l.where;
    }
}

TEST_F(SyncWindow, AFileTypeThatSelectsNothingIsRefusedBeforeTheRun) {
    testutil::writeFile(a + "/ett.txt", "1", at(-60));
    testutil::makeDir(b);
    folders(a, b);
    // Empty, blank, or only separators and spaces: none of these selects a file, and each is
    // refused before log.txt or the history file exists.
    for (const char* pattern : {"", "   ", ";", " ; "}) {
        win()->txtpattern->setText(QString::fromUtf8(pattern));
        expectReport("Du måste ange vilken typ av filer som ska kopieras");
        win()->cmdkör->click();
        EXPECT_FALSE(QFile::exists(path("log.txt")));
        EXPECT_FALSE(QFile::exists(path("setup_synkmappar.ini")));
    }
    // Spaces around a real pattern are accepted, and the run copies the file.
    win()->txtpattern->setText(" *.txt ");
    win()->cmdkör->click();
    EXPECT_EQ(testutil::readBytes(b + "/ett.txt"), "1");
}

// Escape does what the shown button does: "Stäng", also over the log view after a run, and
// "Avbryt" during a run (which asks first).
TEST_F(SyncWindow, EscapeDoesWhatTheShownCancelOrCloseButtonDoes) {
    platform::installAccessibility();
    testutil::writeFile(a + "/x/f.txt", "f", at(-60));
    testutil::makeDir(b);
    // Sent to the window as a key press, the same path a user's Escape takes.
    auto escape = [](frmmappsync* w) { testutil::pressKey(w, Qt::Key_Escape); };
    const struct {
        const char* what;
        std::function<void(frmmappsync*)> act;
    } cases[] = {
        {"idle: Stäng",
         [&](frmmappsync* w) {
             w->txtpattern->setFocus();
             escape(w);
             EXPECT_FALSE(prog().isLoaded<frmmappsync>());
         }},
        {"during a run: Avbryt, which asks",
         [&](frmmappsync* w) {
             folders(a, b);
             dialogs().expectMessage("Vill du avbryta?", platform::Answer::Yes);
             // Escape comes from inside the run, as in the cancel test, and asks first.
             QTimer::singleShot(0, w, [&] { escape(w); });
             w->cmdkör->click();
             EXPECT_EQ(w->cmdavbryt_Tag, "1");
             EXPECT_FALSE(QFile::exists(b + "/x/f.txt"));
             EXPECT_TRUE(prog().isLoaded<frmmappsync>());
         }},
        {"over the log view after a run: one Esc closes the window",
         [&](frmmappsync* w) {
             folders(a, b);
             w->cmdkör->click();
             ASSERT_FALSE(w->Frame3->isHidden());
             escape(w);
             EXPECT_FALSE(prog().isLoaded<frmmappsync>());
         }},
    };
    // Each case takes win() anew because the previous case may have unloaded the window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frmmappsync* w = win();
        testutil::showActive(w);
        c.act(w);
        // A case that left the window loaded is cleaned up so that the next case starts with a new
        // window.
        if (prog().isLoaded<frmmappsync>()) {
            w->hide();
            prog().unload<frmmappsync>();
        }
    }
}

} // namespace
