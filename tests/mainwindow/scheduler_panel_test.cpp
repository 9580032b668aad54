// The main window's scheduler panel: switching on and off, the waiting and running views, the
// panel's commands, the finished runs with their saved logs, and opening the schedule editor.
#include "core/error_dialog.h"
#include "core/job_files.h"
#include "mainwindow/main_window.h"
#include "run/backup_window.h"
#include "scheduler/schedule_editor.h"
#include "scheduler/schedule_files.h"
#include "scheduler/scheduler.h"
#include "scheduler/scheduler_fixture.h"
#include "support/accessible.h"
#include "support/fixture.h"
#include "support/qt_print.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <QToolTip>
#include <functional>
#include <vector>

// Every test runs on the main window taken from the scheduler test base. A view in front is judged
// by the order of the children list, which raise() changes.
class SchedulerPanel : public SchedulerTest {
  protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        // The base setup runs first, so the form comes from the program that setup prepared.
        m = prog().form<frmmain>();
    }
    // The view of the panel that lies in front of the other.
    QWidget* front() const {
        // The list is walked from its end because a raised widget is moved to the end of its
        // parent's children. The first of the two views met from the back is therefore the one in
        // front.
        const QObjectList& kids = m->frameschemaaktiv->parentWidget()->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (*it == m->frameschemaaktiv || *it == m->frameschemapågår)
                return static_cast<QWidget*>(*it);
        // Neither view is a child of that parent.
        return nullptr;
    }
    QString log() { return systemLog(); }
    // Switching on is refused with `report` and the box stays unticked.
    void refused(const QString& report) {
        // The report is expected before ticking, because ticking the box is what runs the check
        // that produces it.
        expectReport(report);
        m->chkaktiveraschema->setChecked(true);
        EXPECT_FALSE(m->chkaktiveraschema->isChecked());
    }
    frmmain* m = nullptr;
};

// Dokument is saved with a leading 0 and is left out. Bilder and Musik remain, which gives two
// List2 entries, two names in the shown list and "2 st".
TEST_F(SchedulerPanel, SwitchingOnFillsTheEntriesShowsThePanelAndLocksTheCommands) {
    jobs({"Bilder", "Dokument", "Musik"});
    schedule("Bilder", {1, 1, "22:30", "0200060", 0});
    schedule("Musik", {1, 0, "10:15", "0234560", 1});
    schedule("Dokument", {0, 0, "08:00", "1234567", 0});
    m->chkaktiveraschema->setChecked(true);
    ASSERT_TRUE(m->chkaktiveraschema->isChecked());
    // Each entry joins the job's stored parts with '*' and ends in its day string. The order
    // follows the schedule calls, not the job list.
    EXPECT_EQ(scheduler().List2, (QStringList{"22:30*1*0*0*0200060", "10:15*0*2*1*0234560"}));
    EXPECT_FALSE(m->frameschema->isHidden());
    EXPECT_EQ(front(), m->frameschemaaktiv);
    EXPECT_FALSE(m->Frame1->isEnabled());
    EXPECT_FALSE(m->findChild<QWidget*>("cmdstartaschema")->isEnabled());
    EXPECT_EQ(m->txtschemavisajobb->toPlainText(), "Följande jobb är schemalagda:\nBilder\nMusik");
    EXPECT_EQ(m->lblschema_status->text(), "Väntar på nästa körning");
    // Musik's 10:15 is earlier than Bilder's 22:30, so it is named as the next run. The countdown
    // label carries the same run as a full date and time.
    EXPECT_EQ(m->lblschema_nästakörning->text(), "Idag 10:15 [Musik]");
    EXPECT_EQ(m->lblschema_antalschemalagdajobb->text(), "2 st");
    EXPECT_EQ(m->lblschemanedräkning->text(), "2024-06-05 10:15:00");
    EXPECT_EQ(m->lblstatus->text(),
              "Status: Schemakörning aktiv (väntar på nästa körning: Idag 10:15 [Musik])");
    EXPECT_EQ(m->TrayIcon1->toolTip(), "Tamrel Backup (aktiverad)");
    EXPECT_TRUE(log().contains("  Aktiverar schemalagd backup"));
    // The editor's activation box follows the switch; the request it leaves changes nothing.
    EXPECT_TRUE(scheduler().chkaktivera);
    // The activation box left in the editor must not switch the scheduler off or on again when the
    // window is next activated.
    m->Form_Activate();
    EXPECT_TRUE(m->chkaktiveraschema->isChecked());

    // Switching off undoes every part of switching on: the entries are cleared, the panel is
    // hidden, the status returns to ready and the editor's box is cleared.
    m->cmdschema_avaktivera->click();
    EXPECT_FALSE(m->chkaktiveraschema->isChecked());
    EXPECT_TRUE(scheduler().List2.isEmpty());
    EXPECT_TRUE(m->frameschema->isHidden());
    EXPECT_EQ(m->lblstatus->text(), "Status: Redo");
    EXPECT_TRUE(log().contains("  Avaktiverar schemalagd backup"));
    EXPECT_FALSE(scheduler().chkaktivera);
}

TEST_F(SchedulerPanel, NothingToRunSwitchesOffWithAMessage) {
    jobs({"A", "B", "C"});
    // Per job: an active job without a day names itself.
    schedule("A", {1, 0, "10:00", "0234560", 0});
    schedule("C", {1, 0, "10:00", "0000000", 0});
    refused("Du har inte valt någon dag att köra schemalagd backup för C\r\nKontrollera dina "
            "inställningar för schemalagd backup.");
    EXPECT_TRUE(scheduler().List2.isEmpty());
    // No active job at all.
    schedule("A", {0, 0, "10:00", "0234560", 0});
    schedule("C", {0, 0, "10:00", "0234560", 0});
    refused("Det finns inget jobb att utföra. Ställ in schemaläggningen först.");
    EXPECT_EQ(m->txtschemavisajobb->toPlainText(), "Följande jobb är schemalagda:");
    // A stored time that cannot be read leaves the job out with one log line.
    schedule("B", {1, 0, "1a:3b", "1234567", 0});
    refused("Det finns inget jobb att utföra.");
    EXPECT_EQ(log().count("FEL! Schematiden 1a:3b för jobbet B kan inte läsas. Jobbet schemaläggs inte."), 1);
    // Common setting with no chosen job, and with no day.
    for (const auto& [days, chosen] : {std::pair{"1111111", "Borta"}, std::pair{"0000000", "A"}}) {
        // Unloading makes the scheduler read the common setting afresh. In the first case the
        // chosen job "Borta" is not among the jobs; in the second, A is chosen but no day is set.
        // Both get the full report.
        scheduler().unload();
        schedule::writeCommonSetting(path("setup_schema_global.ini"), {true, 0, "10:00", days, 0, 0});
        schedule::writeSelection(path("setup_schema_lista.ini"), {chosen});
        refused("Det finns inget jobb att utföra. Ställ in schemaläggningen först.");
    }
}

TEST_F(SchedulerPanel, TheRunningViewDuringAScheduledRunAndRunNow) {
    jobs({"A", "B"});
    schedule::writeCommonSetting(path("setup_schema_global.ini"), {true, 0, "22:00", "1111111", 0, 0});
    schedule::writeSelection(path("setup_schema_lista.ini"), {"B"});
    m->chkaktiveraschema->setChecked(true);
    ASSERT_TRUE(m->chkaktiveraschema->isChecked());
    EXPECT_EQ(m->txtschemavisajobb->toPlainText(), "Följande jobb är schemalagda:\nB");
    // Kör nu only leaves a request: tag "1", and the button is disabled and reads "Vänta..." until
    // the timer tick takes it up.
    m->cmdschema_körnu->click();
    EXPECT_EQ(m->cmdschema_körnu_Tag, "1");
    EXPECT_FALSE(m->cmdschema_körnu->isEnabled());
    EXPECT_EQ(m->cmdschema_körnu->text(), "Vänta...");
    int runs = 0;
    // The run is replaced by a lambda, so the panel can be checked while the run is going on. The
    // counter shows that exactly one run happened.
    scheduler().runner = [&](frmutförbackup&) {
        ++runs;
        EXPECT_EQ(m->lblschemarubrik->text(), "Schemakörning pågår");
        EXPECT_EQ(front(), m->frameschemapågår);
        EXPECT_EQ(m->cmdschema_avaktivera->text(), "Avbryt");
        EXPECT_FALSE(m->cmdschemapaus->isHidden());
        EXPECT_FALSE(m->lblvisabackupfönstret->isHidden());
        EXPECT_TRUE(m->cmdschema_körnu->isHidden());
        EXPECT_EQ(m->cmdschema_körnu_Tag, "");
        // The run writes its progress into the running view.
        m->setFieldText("lblschema_mapp", QString(300, 'x') + "/slut");
        EXPECT_EQ(m->lblschema_mapp->cursorPosition(), 305);
    };
    // One tick starts the requested run. The run is over by the time the call returns.
    scheduler().Timer1_Timer();
    EXPECT_EQ(runs, 1);
    // Waiting again: the waiting view in front, the buttons as they were.
    EXPECT_EQ(front(), m->frameschemaaktiv);
    EXPECT_EQ(m->lblschemarubrik->text(), "Schemakörning aktiv");
    EXPECT_EQ(m->cmdschema_avaktivera->text(), "Avaktivera");
    EXPECT_TRUE(m->cmdschemapaus->isHidden());
    EXPECT_EQ(m->cmdschema_körnu->text(), "Kör nu!");
    EXPECT_TRUE(m->cmdschema_körnu->isEnabled());
    EXPECT_FALSE(m->cmdschema_körnu->isHidden());
    EXPECT_EQ(m->lblschema_mapp->text(), "--");
    EXPECT_TRUE(m->chkaktiveraschema->isChecked());

    // The list of scheduled jobs is shown and hidden again.
    m->show();
    m->lblvisaschemajobb_Click();
    EXPECT_FALSE(m->txtschemavisajobb->isHidden());
    EXPECT_EQ(m->lblvisaschemajobb->text(), "Dölj schemalagda jobb");
    // The shown list leaves its link free, so a click can hide it again.
    const QPoint link = m->lblvisaschemajobb->mapTo(m->frameschema, m->lblvisaschemajobb->rect().center());
    EXPECT_EQ(m->frameschema->childAt(link), m->lblvisaschemajobb);
    m->lblvisaschemajobb_Click();
    EXPECT_TRUE(m->txtschemavisajobb->isHidden());
    EXPECT_EQ(m->lblvisaschemajobb->text(), "Visa schemalagda jobb");
}

TEST_F(SchedulerPanel, AvbrytAsksTheRunningBackupToStopAndTheSchedulerStaysOn) {
    testutil::writeScheduledJob(path("Listor"), "A");
    m->cmdload_Click();
    m->chkaktiveraschema->setChecked(true);
    // Setting the caption gives the button its cancel role without a real scheduled run.
    m->cmdschema_avaktivera->setText("Avbryt");
    frmutförbackup* b = prog().form<frmutförbackup>();
    // A disabled run button stands for a run in progress. It is enabled again at the end, so the
    // window is not left looking busy.
    b->cmdkörbackup->setEnabled(false); // a run is going on
    dialogs().expectMessage("Vill du avbryta?", platform::Answer::Yes);
    m->cmdschema_avaktivera->click();
    // Answering Yes marks the backup window as stopped by the user. The scheduler box stays
    // ticked, so scheduling goes on after the cancelled run.
    EXPECT_EQ(b->lblavbryt, "1");
    EXPECT_EQ(b->runState().stop, RunStop::ByUser);
    EXPECT_TRUE(m->chkaktiveraschema->isChecked());
    b->cmdkörbackup->setEnabled(true);
}

TEST_F(SchedulerPanel, FinishedRunsShowTheirSavedLogsWithErrorsMarked) {
    const QString saved = path("Sparade loggar/log 2024-06-04 22.00.05 Schemalagd Backup av A. 1 filer av 2 "
                               "kopierades. 0.00 MB. Inga fel.txt");
    // There are three error forms: lowercase "fel:", a line starting "FEL! ", and a line that only
    // contains "fel".
    testutil::writeLines(saved,
                         {"", "Schemalagd Backup utförd 2024-06-04  22:00:05", "fel: kunde inte kopiera x",
                          "FEL! Ett fel uppstod", "Ett fel uppstod igen"});
    m->addSchedulerLogEntry("2024-06-04 22:00:05 Backup utförd av \"A\". 1 filer av 2 kopierades. ", saved);
    m->addSchedulerLogEntry("2024-06-01 22:00:03 Backup utförd av \"A\". 0 filer av 2 kopierades. ", "");
    m->listschemalogg->setCurrentRow(0);
    m->listschemalogg_Click();
    EXPECT_TRUE(m->txtschemalogg->toPlainText().contains("fel: kunde inte kopiera x"));
    QTextCursor c(m->txtschemalogg->document());
    const QString text = m->txtschemalogg->toPlainText();
    // QTextCursor::charFormat gives the format of the character before the cursor. The cursor is
    // therefore set one past pos to read the character at pos.
    auto boldAt = [&](int pos) {
        c.setPosition(pos + 1);
        return c.charFormat().fontWeight() == QFont::Bold;
    };
    EXPECT_TRUE(boldAt(text.indexOf("fel:")));
    EXPECT_FALSE(boldAt(text.indexOf("Ett fel uppstod"))); // "! " before it
    // The same words at the start of the next line are bold.
    EXPECT_TRUE(boldAt(text.indexOf("Ett fel uppstod igen")));
    // The second entry has an empty saved path. The message therefore has an empty line where the
    // path would go, which gives three newlines before the note.
    m->listschemalogg->setCurrentRow(1);
    m->listschemalogg_Click();
    EXPECT_EQ(m->txtschemalogg->toPlainText(),
              "Filen kunde inte hittas!\n\n\nNotera att endast de senaste loggarna sparas.");
}

TEST_F(SchedulerPanel, AnEntryWhoseSavedLogIsGoneOpensNoOtherLogOfItsSecond) {
    // B's log has the same second, 22.00.05, as A's missing log. A's entry must report its own
    // path as missing rather than fall back to B's file.
    testutil::writeLines(path("Sparade loggar/log 2024-06-04 22.00.05 Schemalagd Backup av B. 1 filer av 1 "
                              "kopierades. 0.00 MB. Inga fel.txt"),
                         {"", "Schemalagd Backup utförd 2024-06-04  22:00:05", "B"});
    const QString gone = path("Sparade loggar/log 2024-06-04 22.00.05 Schemalagd Backup av A. 1 filer av 1 "
                              "kopierades. 0.00 MB. Inga fel.txt");
    m->addSchedulerLogEntry("2024-06-04 22:00:05 Backup utförd av \"A\". 1 filer av 1 kopierades. ", gone);
    m->listschemalogg_Click();
    EXPECT_EQ(m->txtschemalogg->toPlainText(),
              "Filen kunde inte hittas!\n" + gone + "\n\nNotera att endast de senaste loggarna sparas.");
}

TEST_F(SchedulerPanel, TheSelectedRunIsAlwaysTheOneWhoseLogIsShown) {
    testutil::writeFile(work("A/a.txt"), "a");
    jobs({"A"});
    schedule::writeCommonSetting(path("setup_schema_global.ini"), {true, 0, "22:00", "1111111", 0, 0});
    schedule::writeSelection(path("setup_schema_lista.ini"), {"A"});
    m->chkaktiveraschema->setChecked(true);
    m->show();
    // Each step moves the clock on 60 seconds, so every run gets its own time and its own saved
    // log and entry. It then asks for a run and lets one tick start it.
    auto runNow = [&] {
        prog().clock.advance(60);
        m->cmdschema_körnu->click();
        scheduler().Timer1_Timer();
    };
    runNow();
    ASSERT_EQ(m->listschemalogg->count(), 1);
    QListWidget* list = m->listschemalogg;
    // A real mouse click selects the first entry through the view, as a user would.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    const QString first = m->txtschemalogg->toPlainText();
    runNow();
    runNow();
    ASSERT_EQ(list->count(), 3);
    const QString shown = m->txtschemalogg->toPlainText();
    // New entries may move or clear the selection. When a row is still selected, clicking it again
    // must reproduce the shown text, and that text must no longer be the first run's log.
    if (list->currentItem()) {
        m->listschemalogg_Click(); // what the selected run's own log is
        EXPECT_EQ(shown, m->txtschemalogg->toPlainText()) << list->currentItem()->text().toStdString();
        EXPECT_NE(shown, first);
    }
    m->hide();
}

TEST_F(SchedulerPanel, TheLastRunLineComesFromTheRunLog) {
    // Without log.txt, the label has only its heading and the button for viewing the log is
    // hidden.
    m->visa_senaste_backup();
    EXPECT_EQ(m->Label6->text(), "Senaste Backup:");
    EXPECT_TRUE(m->cmdvisalogg->isHidden());
    testutil::writeLines(path("log.txt"), {"", "Schemalagd Backup utförd 2024-06-04  22:00:05", ""});
    m->visa_senaste_backup();
    EXPECT_EQ(m->Label6->text(), "Senaste Backup: Schemalagd Backup utförd 2024-06-04  22:00:05");
    EXPECT_FALSE(m->cmdvisalogg->isHidden());
    // A restore or a simulation is no backup: the last backup stays shown.
    for (const char* other :
         {"Återställning utförd 2024-06-05  10:00", "Simulerad Backup utförd 2024-06-05  10:01"}) {
        testutil::writeLines(path("log.txt"), {"", other, ""});
        m->visa_senaste_backup();
        EXPECT_EQ(m->Label6->text(), "Senaste Backup: Schemalagd Backup utförd 2024-06-04  22:00:05");
    }
    // A log holding only an empty line clears the label entirely, unlike a missing file.
    testutil::writeLines(path("log.txt"), {""});
    m->visa_senaste_backup();
    EXPECT_EQ(m->Label6->text(), "");
}

TEST_F(SchedulerPanel, OpeningTheEditorMarksActiveJobsAndReportsADamagedSchedule) {
    jobs({"A", "B", "C"});
    schedule("B", {1, 0, "07:30", "0234560", 0});
    // An empty C.006 is still read as C not being active.
    testutil::writeFile(path("Listor/C.006"), QByteArray()); // left empty by an interrupted write
    m->comboinställningar->setCurrentIndex(2);
    EXPECT_EQ(prog().job().txtschema, "Aktiv: NEJ, Spegla: NEJ, Tid: --:--");
    // The editor must list all three jobs, mark only B as active, and open on C, the job chosen in
    // the main window.
    dialogs().expectWindow("frmschema2", [](QWidget* w) {
        auto* e = static_cast<frmschema2*>(w);
        ASSERT_EQ(e->List1->count(), 3);
        EXPECT_EQ(e->List1->item(1)->text(), "*AKTIV* B");
        EXPECT_EQ(e->List1->item(2)->text(), "C");
        EXPECT_EQ(e->List1->currentRow(), 2);
        EXPECT_EQ(e->Frame1->title(), "C");
    });
    // Pressing the toolbar label opens the editor. The main window's job frame is enabled again
    // afterwards.
    QTest::mousePress(m->findChild<QWidget*>("lblschema"), Qt::LeftButton); // the toolbar's label
    EXPECT_TRUE(m->Frame1->isEnabled());
    // A line that is no number stops the opening with a report.
    testutil::writeLines(path("Listor/C.006"), {"ja"});
    expectReport("Ett fel uppstod under inläsning till schemaläggningen.");
    m->cmdstartaschema_Click();
    EXPECT_TRUE(m->Frame1->isEnabled());
    // No job selected: nothing opens.
    m->comboinställningar->setCurrentIndex(-1);
    m->cmdstartaschema_Click();
}

TEST_F(SchedulerPanel, AnotherJobGroupIsReadAfreshByTheEditor) {
    jobs({"A"});
    schedule::writeCommonSetting(path("setup_schema_global.ini"), {true, 0, "22:00", "1111111", 0, 0});
    // The second group's file differs from the first in its first field (false) and its time
    // (06:00), so the values show which file was read.
    schedule::writeCommonSetting(path("setup_schema_global2.ini"), {false, 0, "06:00", "1111111", 0, 0});
    prog().form<frmschema2>();
    EXPECT_TRUE(scheduler().common);
    // Choosing the other group unloads the editor. Loading it again reads setup_schema_global2.ini
    // instead of keeping the first group's values.
    m->optarkiv[1]->setChecked(true);
    EXPECT_FALSE(prog().isLoaded<frmschema2>());
    prog().form<frmschema2>();
    EXPECT_FALSE(scheduler().common);
    EXPECT_EQ(scheduler().combotidglobal, "06:00");
}

// What a panel lies over is out of reach: Tab passes it by and a screen reader is told it is not
// showing. The quick-start chooser and the log panel over the job view, the scheduler panel, the
// log panel over it, and the scheduler panel's view behind the one in front.
TEST_F(SchedulerPanel, WhatAPanelCoversIsOutOfReach) {
    jobs({"A", "B"});
    schedule::writeCommonSetting(path("setup_schema_global.ini"), {true, 0, "22:00", "1111111", 0, 0});
    schedule::writeSelection(path("setup_schema_lista.ini"), {"B"});
    testutil::showActive(m);
    // Object names hold å and ö, so they are converted from UTF-8.
    auto w = [this](const char* name) { return m->findChild<QWidget*>(QString::fromUtf8(name)); };
    // Each case names the action that puts a panel in front, the widgets it must cover and the
    // widgets that must stay reachable. The cases run in order, each starting from the state the
    // previous one left.
    const struct {
        const char* what;
        std::function<void()> cover;
        std::vector<const char*> covered, shown;
    } cases[] = {
        {"quick start",
         [&] { m->framesnabbstart->show(); },
         {"listinställningar", "picnytt", "cmdbackupdirekt"},
         {"cmdsnabbnytt"}},
        {"log panel over the job view",
         [&] {
             m->framesnabbstart->hide();
             m->cmdprogramlogg_Click();
         },
         {"listinställningar", "cmdbackupdirekt"},
         {"cmdsyslogg_dölj", "picnytt"}},
        {"scheduler panel",
         [&] {
             m->cmdsyslogg_dölj_Click();
             m->chkaktiveraschema->setChecked(true);
         },
         {"listinställningar", "picnytt", "lblschema_mapp"},
         {"cmdschema_körnu", "lblvisaschemajobb"}},
        {"log panel over the scheduler panel",
         [&] { m->lblschemavisasyslogg_Click(); },
         {"cmdschema_körnu", "lblvisaschemajobb"},
         {"cmdsyslogg_dölj"}},
        {"running view in front",
         [&] {
             m->cmdsyslogg_dölj_Click();
             m->raiseField("frameschemapågår");
         },
         {"lblvisaschemajobb", "listinställningar"},
         {"lblschema_mapp", "cmdschema_körnu"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.cover();
        QSet<QWidget*> reached;
        // Tab is pressed up to 60 times, and every widget that takes focus is collected. The loop
        // ends early if focus leaves the application.
        for (int i = 0; i < 60 && QApplication::focusWidget(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        for (const char* name : c.covered) {
            ASSERT_NE(w(name), nullptr) << name;
            EXPECT_FALSE(reached.contains(w(name))) << name;
            // A covered widget must also report the invisible state, so a screen reader does not
            // read it.
            EXPECT_TRUE(QAccessible::queryAccessibleInterface(w(name))->state().invisible) << name;
        }
        for (const char* name : c.shown) {
            ASSERT_NE(w(name), nullptr) << name;
            EXPECT_TRUE(reached.contains(w(name))) << name;
            EXPECT_FALSE(QAccessible::queryAccessibleInterface(w(name))->state().invisible) << name;
        }
    }
    m->hide();
}

// The next run's text longer than the window is wide ends in "…" at the window's edge and is whole
// in its tooltip, as the status line is.
TEST_F(SchedulerPanel, ALongNextRunIsCutAtTheWindowEdgeAndWholeInItsTooltip) {
    jobs({"A"});
    schedule::writeCommonSetting(path("setup_schema_global.ini"), {true, 0, "22:00", "1111111", 0, 0});
    schedule::writeSelection(path("setup_schema_lista.ini"), {"A"});
    m->chkaktiveraschema->setChecked(true);
    ASSERT_TRUE(m->chkaktiveraschema->isChecked());
    testutil::showActive(m);
    // The smallest window size makes room for the label as narrow as it gets.
    m->resize(m->minimumSize());
    QLabel* next = m->lblschema_nästakörning;
    // 200 'J' characters make the text longer than any minimum-width window.
    const QString whole = "Idag 22:00 [" + QString(200, 'J') + "]";
    next->setText(whole);
    // Pending layout is applied, so the label's width is final before it is measured.
    QCoreApplication::processEvents();
    EXPECT_LE(next->mapTo(m, QPoint(next->width(), 0)).x(), m->width());
    // This assertion ensures that the text really is wider than the label, so the cut case is
    // exercised.
    ASSERT_GT(next->fontMetrics().horizontalAdvance(whole), next->contentsRect().width());
    // The tooltip event is sent directly at the label's centre. The tooltip must carry the whole
    // text, not the cut one.
    QHelpEvent tip(QEvent::ToolTip, next->rect().center(), next->mapToGlobal(next->rect().center()));
    QApplication::sendEvent(next, &tip);
    EXPECT_EQ(QToolTip::text(), whole);
    QToolTip::hideText();
    m->hide();
}
