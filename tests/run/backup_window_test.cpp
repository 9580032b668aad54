/*
 * Unit and flow tests of the backup window frmutförbackup. The BackupWindow fixture fetches the
 * window from prog(), fills its job list List1 and reads back marks and the main window's system
 * log, while BackupWindowRun starts real runs through FlowTest and acts in the middle of them from
 * a zero-interval timer. Every dialog a step raises is scripted beforehand with
 * dialogs().expectMessage or expectWindow, queued in the order the code shows them, with the
 * answer or callback each one receives. Sizes are checked in twips at 15 per pixel, and geometry,
 * preselection and logs go through files under path().
 */
#include "run/backup_window.h"
#include "support/fixture.h"

#include "core/error_dialog.h"
#include "flow_support.h"
#include "mainwindow/main_window.h"
#include "platform/accessibility.h"
#include "run/leftover_window.h"
#include "run/result_dialogs.h"
#include "run/simulation_window.h"

#include <QComboBox>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest/QTest>

namespace {

class BackupWindow : public ProgramTest {
  protected:
    // Asks prog() on every call; after the window closes, prog().form returns a different window.
    frmutförbackup* win() { return prog().form<frmutförbackup>(); }
    // Appends in the given order and keeps duplicates, so row i holds names[i].
    void fillJobs(const QStringList& names) {
        for (const QString& n : names)
            win()->List1->addItem(n);
    }
    // Marked rows come back as their indices in ascending order, as strings, e.g. rows 1 and 3
    // give {"1", "3"}.
    QStringList selected() {
        QStringList s;
        for (int i = 0; i < win()->List1->count(); ++i)
            if (win()->List1->item(i)->isSelected())
                s << QString::number(i);
        return s;
    }
    // Errors such as a bad geometry file are reported here, in the main window's system log.
    QString syslog() { return prog().form<frmmain>()->txtsyslogg->toPlainText(); }
    // Pixels to twips at 15 per pixel, e.g. a 632 px frame is 9480 twips.
    static int tw(int px) { return px * 15; }
};

TEST_F(BackupWindow, SplitKeepsInnerEmptyPartsAndDropsAnEmptyLastPart) {
    using W = frmutförbackup;
    // Only the empty part after the final separator is dropped; a leading or inner empty part
    // stays.
    EXPECT_EQ(W::Split("a;b;", ";"), QStringList({"a", "b"}));
    EXPECT_EQ(W::Split(";a", ";"), QStringList({"", "a"}));
    EXPECT_EQ(W::Split("a;;b", ";"), QStringList({"a", "", "b"}));
    EXPECT_EQ(W::Split("abc", ";"), QStringList({"abc"}));
    // An empty string gives one empty part, not an empty list.
    EXPECT_EQ(W::Split("", ";"), QStringList({""}));
    // Without a second argument the separator is a single space.
    EXPECT_EQ(W::Split("x y"), QStringList({"x", "y"}));
    // A separator of several characters is matched as a whole, so "a ;; b" does not split on the
    // bare ";".
    EXPECT_EQ(W::Split("a ;; b ;; c", " ;; "), QStringList({"a", "b", "c"}));
}

TEST_F(BackupWindow, CancelButtonsAskAndOnlyYesSetsTheFlags) {
    auto* w = win();
    // The answer is queued before the click that asks, since the question is shown from inside
    // cmdavbryt_Click.
    dialogs().expectMessage("Vill du avbryta?", platform::Answer::No);
    w->cmdavbryt_Click();
    EXPECT_EQ(w->runState().stop, RunStop::None);
    dialogs().expectMessage("Vill du avbryta?", platform::Answer::Yes);
    w->cmdavbryt_Click();
    EXPECT_EQ(w->runState().stop, RunStop::ByUser);
    // The general cancel stops the run but leaves the mirroring flag alone; only
    // cmdavbrytsync_Click sets it.
    EXPECT_FALSE(w->runState().mirrorStopped);

    dialogs().expectMessage("Vill du avbryta?", platform::Answer::Yes);
    w->cmdavbrytsync_Click();
    EXPECT_TRUE(w->runState().mirrorStopped);
}

TEST_F(BackupWindow, TheHiddenCancelLabelAsksOncePerChange) {
    auto* w = win();
    dialogs().expectMessage("Vill du avbryta?", platform::Answer::No);
    w->setLblavbryt("1");
    EXPECT_EQ(w->lblavbryt, ""); // a No empties it, so the next request asks again
    EXPECT_EQ(w->runState().stop, RunStop::None);

    dialogs().expectMessage("Vill du avbryta?", platform::Answer::Yes);
    w->setLblavbryt("1");
    // A Yes keeps "1" in the label, so a later "1" is no change; unlike cmdavbryt_Click it also
    // sets mirrorStopped.
    EXPECT_EQ(w->lblavbryt, "1");
    EXPECT_EQ(w->runState().stop, RunStop::ByUser);
    EXPECT_TRUE(w->runState().mirrorStopped);
    w->setLblavbryt("1"); // no change, no question
}

TEST_F(BackupWindow, MirrorBoxesDriveTheSecondRunButton) {
    auto* w = win();
    // Shown first, because isVisible is false for every child of a window that was never shown.
    w->show();
    EXPECT_FALSE(w->cmdkörbackup2->isVisible());
    EXPECT_FALSE(w->chksyncsimulera->isEnabled());
    // Set from code (scheduler, command line): the click handlers follow.
    w->chksync->setChecked(true);
    // The second run button appears only while chksync is ticked and chksyncsimulera is not.
    EXPECT_TRUE(w->cmdkörbackup2->isVisible());
    w->chksyncsimulera->setChecked(true);
    EXPECT_FALSE(w->cmdkörbackup2->isVisible());
    w->chksyncsimulera->setChecked(false);
    EXPECT_TRUE(w->cmdkörbackup2->isVisible());

    // Unticking unticks and locks the simulation box.
    w->chksync->click();
    EXPECT_FALSE(w->chksync->isChecked());
    EXPECT_FALSE(w->chksyncsimulera->isChecked());
    EXPECT_FALSE(w->chksyncsimulera->isEnabled());
    EXPECT_FALSE(w->cmdkörbackup2->isVisible());
    w->chksync->click();
    EXPECT_TRUE(w->chksyncsimulera->isEnabled());
}

// An accessibility client ticks "Spegla" as a click does: its simulation box follows.
TEST_F(BackupWindow, MirrorBoxTickedThroughItsAccessibilityActionsUnlocksItsSimulation) {
    auto* w = win();
    w->show();
    // The checkbox's action interface, the one a screen reader uses, is driven instead of the
    // widget.
    QAccessibleActionInterface* box = QAccessible::queryAccessibleInterface(w->chksync)->actionInterface();
    ASSERT_NE(box, nullptr);
    // Both actions are tried: toggle flips the box at once, while press is delivered as a click
    // later.
    for (const QString& action :
         {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
        SCOPED_TRACE(action.toStdString());
        box->doAction(action);
        ASSERT_TRUE(QTest::qWaitFor([w] { return w->chksync->isChecked(); })); // a press clicks later
        EXPECT_TRUE(w->chksyncsimulera->isEnabled());
        box->doAction(action);
        // The second action of the same kind unticks, and the simulation box locks again.
        ASSERT_TRUE(QTest::qWaitFor([w] { return !w->chksync->isChecked(); }));
        EXPECT_FALSE(w->chksyncsimulera->isEnabled());
    }
}

TEST_F(BackupWindow, MirrorWarningCancelStartsNoRun) {
    auto* w = win();
    fillJobs({"A"});
    // One job is marked, so the mirror warning and not the nothing-selected error is what appears.
    w->List1->item(0)->setSelected(true);
    // The setting that turns the warning off is named by the settings window's page that holds it.
    dialogs().expectMessage("(Du kan stänga av denna varning i Alternativ - Inställningar - Spegling i "
                            "huvudfönstret)",
                            platform::Answer::Cancel);
    w->cmdkörbackup2_Click();
    // No log.txt and an enabled Utför button show that the run never began.
    EXPECT_FALSE(QFile::exists(path("log.txt")));
    EXPECT_TRUE(w->cmdkörbackup->isEnabled());
}

TEST_F(BackupWindow, PreselectionIsSavedAndAppliedByName) {
    auto* w = win();
    // "Bilder" appears twice on purpose, to show that applying by name marks every row that has
    // that name.
    fillJobs({"Bilder", "Dokument", "Bilder", "Musik"});
    w->List1->item(1)->setSelected(true);
    w->List1->item(3)->setSelected(true);
    // Writes the names of the marked rows in row order: rows 1 and 3 give "Dokument" then "Musik".
    w->spara_valda_inställningar();
    EXPECT_EQ(testutil::readLines(path("valda_inställningar.ini")), QStringList({"Dokument", "Musik"}));

    testutil::writeLines(path("valda_inställningar.ini"), {"Bilder", "Saknas", "musik"});
    w->Form_Activate(); // adds, never clears; case counts; both "Bilder" entries
    // Rows 1 and 3 stay marked from before, and both "Bilder" rows 0 and 2 are added; "Saknas"
    // matches no row and "musik" does not match "Musik".
    EXPECT_EQ(selected(), QStringList({"0", "1", "2", "3"}));

    w->cmdmarkera2_Click();
    EXPECT_TRUE(selected().isEmpty());
    // Loading a scheduled job and ticking chkaktiveraschema makes Form_Activate skip the
    // preselection.
    testutil::writeScheduledJob(path("Listor"), "Schemalagt");
    prog().form<frmmain>()->cmdload_Click();
    prog().form<frmmain>()->chkaktiveraschema->setChecked(true);
    w->Form_Activate(); // the scheduler on: no preselection
    EXPECT_TRUE(selected().isEmpty());
    // cmdmarkera1 marks all four rows and cmdmarkera2 unmarks them all.
    w->cmdmarkera1_Click();
    EXPECT_EQ(selected().size(), 4);

    // No selection gives an empty file.
    w->cmdmarkera2_Click();
    w->spara_valda_inställningar();
    // The file is written with zero bytes, not with an empty line.
    EXPECT_EQ(testutil::readBytes(path("valda_inställningar.ini")), QByteArray());
}

TEST_F(BackupWindow, AShortGeometryFileAppliesWhatItHasAndLogsTheError) {
    // A one-value file: the first line is the height, so 9000 twips gives a 600 px frame, and the
    // missing values are reported with code 62.
    testutil::writeLines(path("setup_windowsize_backup.ini"), {" 9000 "});
    auto* w = win();
    EXPECT_EQ(tw(w->frameGeometry().height()), 9000);
    EXPECT_TRUE(
        syslog().contains("Ett fel uppstod när backupfönstrets storlek och position skulle laddas. Plats: "
                          "Utför backup, open_windowsize. Felkod 62"))
        << syslog().toStdString();
}

// Closing writes four lines, the second being the width in twips; a maximized window writes no
// file at all.
TEST_F(BackupWindow, ClosingWritesTheGeometryOnlyInNormalState) {
    auto* w = win();
    w->show();
    w->resize(800, 600);
    ASSERT_TRUE(w->close());
    const QStringList lines = testutil::readLines(path("setup_windowsize_backup.ini"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1].trimmed().toInt(), tw(w->frameGeometry().width()));

    QFile::remove(path("setup_windowsize_backup.ini"));
    // The closed window is replaced, so the second check runs on a fresh window.
    auto* w2 = prog().form<frmutförbackup>();
    ASSERT_NE(w2, w);
    w2->showMaximized();
    w2->close();
    EXPECT_FALSE(QFile::exists(path("setup_windowsize_backup.ini")));
}

TEST_F(BackupWindow, ClosingDuringARunAsksAndStays) {
    auto* w = win();
    w->show();
    // A disabled Utför button is how the window tells that a run is going on.
    w->cmdkörbackup->setEnabled(false); // a run is going on
    dialogs().expectMessage("Vill du avbryta?", platform::Answer::No);
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    // After the No the window is still the loaded one, not replaced.
    EXPECT_EQ(prog().loaded<frmutförbackup>(), w);
    // Re-enabled so that the window no longer counts as running.
    w->cmdkörbackup->setEnabled(true);
}

TEST_F(BackupWindow, LayoutKeepsTheMinimumAndSharesTheWidth) {
    auto* w = win();
    w->show();
    // A size below the minimum is raised to 9480 x 6915 twips, allowing one pixel (15 twips) of
    // rounding.
    w->resize(300, 200);
    EXPECT_GE(tw(w->frameGeometry().width()), 9480 - 15);
    EXPECT_GE(tw(w->frameGeometry().height()), 6915 - 15);

    // At 900 px the inner width is 13500 twips, so Frame1 is about 6750 - 985 = 5765, Frame2 5765
    // + 1680 = 7445 wide, placed at x = 5765 + 225 = 5990.
    w->resize(900, 640);
    const int inner = tw(w->width());
    EXPECT_NEAR(tw(w->Frame1->width()), inner / 2.0 - 985, 15);
    EXPECT_NEAR(tw(w->Frame2->width()), tw(w->Frame1->width()) + 1680, 15);
    EXPECT_NEAR(tw(w->Frame2->x()), tw(w->Frame1->width()) + 225, 15);
    EXPECT_EQ(w->cmdkörbackup2->x(), w->cmdkörbackup->x());
    EXPECT_EQ(w->txtloggtext->y(), w->List2->y() + w->List2->height());
    EXPECT_EQ(w->txtsammanställning->geometry(), w->List2->geometry());
    // Bars stack 240 twips apart below the target-folder box.
    EXPECT_EQ(w->Picture1->y() - w->Picture3->y(), 16);
    EXPECT_EQ(w->Picture2->y() - w->Picture1->y(), 16);
    // The bottom row lies below both frames.
    EXPECT_GE(w->cmdkörbackup->y(), w->Frame1->y() + w->Frame1->height())
        << w->frameGeometry().height() << " " << w->height();

    // Before any run the bars are empty; after one they are full; during a run they keep their
    // widths.
    EXPECT_EQ(w->lblprocent2->width(), 0);
    // While running, a resize keeps the bar at the 10 px it was given.
    w->cmdkörbackup->setEnabled(false);
    w->lblprocent2->resize(10, w->lblprocent2->height());
    w->resize(1000, 700);
    EXPECT_EQ(w->lblprocent2->width(), 10);
    w->cmdkörbackup->setEnabled(true);
    // After the run the same resize fills the bar to the width of List2.
    w->resize(1010, 700);
    EXPECT_EQ(w->lblprocent2->width(), w->List2->width());
    EXPECT_EQ(w->lblprocent3->text(), "");
}

// By hand the user is told what to do and the last run's logs stay as they were; a scheduled
// run has nobody to tell but its logs.
TEST_F(BackupWindow, ARunWithNothingSelectedEndsAtOnceAndOnlyAnUnattendedOneIsLogged) {
    // log.txt is rewritten with this content on each pass, so the two cases start from the same
    // state.
    const QStringList before{"", "Backup utförd 2024-01-01  10:00:00"};
    for (const bool scheduled : {false, true}) {
        SCOPED_TRACE(scheduled ? "schemalagd" : "för hand");
        testutil::writeLines(path("log.txt"), before);
        QDir(path("Sparade loggar")).removeRecursively();
        auto* w = win();
        w->show();
        fillJobs({"A", "B"});
        if (scheduled) {
            // schema() is the unattended entry, which has no one to show the error window to.
            w->schema();
        } else {
            // The callback checks the error text while the window is up, before the click returns.
            dialogs().expectWindow("frmerror", [](QWidget* d) {
                EXPECT_TRUE(static_cast<frmerror*>(d)->lblfel->toPlainText().contains(
                    "Du har inte valt något jobb!\nMarkera jobbet i listan"));
            });
            w->cmdkörbackup_Click();
        }
        // By hand log.txt is left unchanged; a scheduled run appends one line saying no jobs were
        // chosen.
        EXPECT_EQ(testutil::readLines(path("log.txt")),
                  scheduled ? before + QStringList{"Inga jobb valda för backup. Avslutar körningen."}
                            : before);
        EXPECT_TRUE(w->cmdkörbackup->isEnabled());
        // Both cases count as a run with errors, and both leave Utför enabled.
        EXPECT_TRUE(w->runHadErrors());
        const QStringList saved = QDir(path("Sparade loggar")).entryList(QDir::Files);
        ASSERT_EQ(saved.size(), scheduled ? 1 : 0);
        if (scheduled) {
            // The saved log's file name summarises the empty run: zero jobs, zero files, one
            // error.
            EXPECT_TRUE(saved[0].endsWith("Backup av 0 jobb. 0 filer av 0 kopierades. 0,00 MB. 1 fel!.txt"));
        }
        // In both cases the system log ends with a row of 47 asterisks.
        EXPECT_TRUE(syslog().endsWith(QString(47, '*')));
    }
}

TEST_F(BackupWindow, ClickingAJobShowsItsSummaryButNotDuringARun) {
    // Points the job folder at the test's Listor so that cmdload_Click finds "Dokument".
    prog().jobbgruppmapp = path("Listor");
    testutil::JobSpec j;
    j.name = "Dokument";
    j.mainFolders = {work("src")};
    j.folders = {work("src")};
    j.backupFolder = work("backup");
    testutil::writeJob(path("Listor"), j);
    frmmain* m = prog().form<frmmain>();
    m->cmdload_Click();
    auto* w = win();
    fillJobs({"Dokument"});
    // NoUpdate moves the current row without marking it, so only the summary handler reacts.
    w->List1->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    EXPECT_EQ(m->comboinställningar->currentText(), "Dokument");
    // The summary is the job's name, a blank line, then the job's own summary text loaded into
    // program().
    EXPECT_EQ(w->txtsammanställning->toPlainText(), "Dokument\n\n" + program().job().txtsammanställning);
    EXPECT_FALSE(program().job().txtsammanställning.isEmpty());

    w->List1->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
    w->cmdkörbackup->setEnabled(false); // a run is going on
    // During a run, moving to the row again leaves the summary empty.
    w->List1->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    EXPECT_EQ(w->txtsammanställning->toPlainText(), "");
    w->cmdkörbackup->setEnabled(true);
}

TEST_F(BackupWindow, Screenshot) {
    auto* w = win();
    fillJobs({"Dokument", "Bilder", "Musik"});
    w->List1->item(0)->setSelected(true);
    w->addLogLine(" Backupkörning startade.");
    w->show();
    w->resize(900, 620);
    QApplication::processEvents();
    // Saves a picture only when TAMREL_SCREENSHOT_DIR is set; otherwise it only shows and lays out
    // the window.
    const QString out = qEnvironmentVariable("TAMREL_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        EXPECT_TRUE(w->grab().save(out + "/backup_window.png"));
    }
}

// Whether a picture shows pixels of text: darker (or lighter) than `level` in its middle third.
bool textPixelsInMiddle(const QImage& img, bool dark) {
    // Scans every row of the middle third of columns, e.g. x from 100 to 199 in a 300 px picture;
    // dark means grey below 90, light means above 170.
    for (int y = 0; y < img.height(); ++y)
        for (int x = img.width() / 3; x < img.width() * 2 / 3; ++x) {
            const int g = qGray(img.pixel(x, y));
            if (dark ? g < 90 : g > 170)
                return true;
        }
    return false;
}

TEST_F(BackupWindow, TheRunBarsPercentReadsWhileTheBarIsNarrowAndWhenItIsFull) {
    auto* w = win();
    w->show();
    w->cmdkörbackup->setEnabled(false); // a run is going on: the bars keep their widths
    // A 2 px bar leaves the text over the empty background, where it must be drawn dark.
    w->lblprocent3->resize(2, w->lblprocent3->height());
    w->lblprocent3->setText("1,2%");
    w->lblprocent3_Change();
    EXPECT_TRUE(textPixelsInMiddle(w->Picture2->grab().toImage(), true));

    // A full bar lies under the whole text, which must then be light.
    w->lblprocent3->resize(w->Picture2->width(), w->lblprocent3->height());
    w->lblprocent3->setText("100%");
    w->lblprocent3_Change();
    EXPECT_TRUE(textPixelsInMiddle(w->Picture2->grab().toImage(), false));
    w->cmdkörbackup->setEnabled(true);
}

// The name an assistive tool reads for a control: its own, its buddy label's, or its caption.
QString accessibleName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    // A widget without an accessible interface gives an empty name and so fails the check below.
    return a ? a->text(QAccessible::Name) : QString();
}

TEST_F(BackupWindow, EveryControlThatTakesInputHasAName) {
    // The main window is created before the run windows are gathered.
    prog().form<frmmain>();
    const QList<QWidget*> windows{win(),
                                  prog().form<frmklarbackup>(),
                                  prog().form<frmsyncfilermappar>(),
                                  prog().form<frmsimuleradbackup>(),
                                  prog().form<frmbackupfel>(),
                                  prog().form<frmprocent>()};
    // Every child that can take focus must have a name; the failure message gives window, object
    // and class.
    for (QWidget* window : windows)
        for (QWidget* c : window->findChildren<QWidget*>())
            if (c->focusPolicy() != Qt::NoFocus) {
                EXPECT_FALSE(accessibleName(c).isEmpty())
                    << window->objectName().toStdString() << " " << c->objectName().toStdString() << " "
                    << c->metaObject()->className();
            }
}

} // namespace

namespace {

// Frame centres must agree within 2 px on each axis.
void expectCentredOver(const QWidget* w, const QWidget* over) {
    EXPECT_NEAR(w->frameGeometry().center().x(), over->frameGeometry().center().x(), 2)
        << w->objectName().toStdString();
    EXPECT_NEAR(w->frameGeometry().center().y(), over->frameGeometry().center().y(), 2)
        << w->objectName().toStdString();
}

// Runs driven as a user drives them, looked at while they go on and when they end.
class BackupWindowRun : public FlowTest {
  protected:
    // Runs `f` once, at the first moment the run shows itself as going on.
    void duringTheRun(frmutförbackup* w, std::function<void()> f) {
        // Parented to the window so the timer goes with it; an interval of 0 fires on each pass of
        // the event loop the run turns.
        auto* t = new QTimer(w);
        QObject::connect(t, &QTimer::timeout, t, [t, w, f] {
            if (w->runGoingOn() && w->cmdavbryt->isVisible()) {
                // Stopped before f runs, so f runs only once even if f itself turns the event
                // loop.
                t->stop();
                f();
            }
        });
        t->start(0);
    }
    // The two run lines lie inside the window, clear of every button shown, and show their whole text.
    static void expectRunLinesReadable(frmutförbackup* w) {
        // Each run line must be non-empty, lie inside the window, be as wide as its text, and
        // touch no visible button or frame.
        for (QLabel* l : {w->lbl1, w->lbl2}) {
            SCOPED_TRACE(l->objectName().toStdString() + ": " + l->text().toStdString());
            EXPECT_FALSE(l->text().isEmpty());
            EXPECT_TRUE(w->rect().contains(l->geometry()));
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()));
            for (QWidget* b :
                 std::initializer_list<QWidget*>{w->cmdavbryt, w->cmdpaus, w->Command4, w->cmdkörbackup,
                                                 w->cmdkörbackup2, w->cmdvisalogg, w->Frame1, w->Frame2})
                if (b->isVisible()) {
                    EXPECT_FALSE(l->geometry().intersects(b->geometry())) << b->objectName().toStdString();
                }
        }
    }
};

TEST_F(BackupWindowRun, DuringARunOnlyTheOptionsAreLockedAndEverythingItShowsReads) {
    for (int i = 0; i < 200; ++i)
        testutil::writeFile(src_ + QStringLiteral("/fil%1.txt").arg(i), "x", old_);
    // Two jobs, so that there is a row the run is not at, which the clicks below aim at.
    testutil::writeJob(path("Listor"), job("Andra"));
    testutil::writeJob(path("Listor"), job("Jobb"));
    frmutförbackup* w = openBackupWindow("Jobb");
    // The row that openBackupWindow did not mark for the run.
    const int other = w->List1->item(0)->isSelected() ? 1 : 0;
    bool looked = false;
    duringTheRun(w, [&] {
        looked = true;
        for (QWidget* c : std::initializer_list<QWidget*>{
                 w->Frame1, w->Frame2, w->List1, w->List2, w->txtloggtext, w->txtmapparkvar,
                 w->lblantalfelrätt, w->txtfil, w->txtbackup, w->lblprocent1, w->lblprocent3,
                 w->lblprocenttotal, w->lbl1, w->lbl2})
            EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
        for (QWidget* c : std::initializer_list<QWidget*>{w->chkbackupsimulera, w->chksync,
                                                          w->chksyncsimulera, w->cmdmarkera1, w->cmdmarkera2})
            EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        // A press on another job, or a key, changes neither the marks nor the job the run is at.
        const int current = w->List1->currentRow();
        // A mouse press and a Down key on the list during the run.
        QTest::mouseClick(w->List1->viewport(), Qt::LeftButton, {},
                          w->List1->visualItemRect(w->List1->item(other)).center());
        QTest::keyClick(w->List1, Qt::Key_Down);
        EXPECT_FALSE(w->List1->item(other)->isSelected());
        EXPECT_EQ(w->List1->currentRow(), current);
        expectRunLinesReadable(w);
    });
    dialogs().expectWindow("frmklarbackup");
    w->cmdkörbackup->click();
    EXPECT_TRUE(looked);
    // The end of the run is written into lbl1 as ", slutade kl. " followed by the time.
    EXPECT_TRUE(w->lbl1->text().contains(", slutade kl. ")) << w->lbl1->text().toStdString();
    expectRunLinesReadable(w);
    EXPECT_TRUE(w->chksync->isEnabled() && w->cmdmarkera1->isEnabled());
    EXPECT_FALSE(w->chksyncsimulera->isEnabled()); // as before the run: mirroring is not ticked
    QTest::mouseClick(w->List1->viewport(), Qt::LeftButton, {},
                      w->List1->visualItemRect(w->List1->item(other)).center());
    // After the run the list takes marks again.
    EXPECT_TRUE(w->List1->item(other)->isSelected());
}

TEST_F(BackupWindowRun, DuringARunEnterAndEscapeAskToCancelIt) {
    platform::installAccessibility();
    for (int i = 0; i < 200; ++i)
        testutil::writeFile(src_ + QStringLiteral("/fil%1.txt").arg(i), "x", old_);
    testutil::writeJob(path("Listor"), job("Jobb"));
    frmutförbackup* w = openBackupWindow("Jobb");
    bool pressed = false;
    duringTheRun(w, [&] {
        pressed = true;
        // Each key asks once; the answers are queued in the same order, No for Enter, then Yes for
        // Escape.
        QTest::keyClick(w->List1, Qt::Key_Return); // answered No: the run goes on
        QTest::keyClick(w->List1, Qt::Key_Escape);
    });
    dialogs().expectMessage("Vill du avbryta?", platform::Answer::No);
    dialogs().expectMessage("Vill du avbryta?", platform::Answer::Yes);
    dialogs().expectWindow("frmklarbackup");
    w->cmdkörbackup->click();
    ASSERT_TRUE(pressed);
    // The Yes ends the run, and its last log line records the cancel by the user.
    EXPECT_EQ(log().last(), "  Backupkörningen avbröts av användaren!");
    // Outside a run Enter asks nothing (Escape there closes the window, as "Stäng" does).
    QTest::keyClick(w->List1, Qt::Key_Return);
}

TEST_F(BackupWindowRun, TheResultWindowsOpenOverTheBackupWindow) {
    // A new source file and a file only in the target give mirroring something to copy and
    // something to delete.
    testutil::writeFile(src_ + "/ny.txt", "ny", old_);
    testutil::writeFile(target("bort.txt"), "bort", old_);
    testutil::writeJob(path("Listor"), job("Jobb"));
    testutil::markBackupOf(path("Listor"), "Jobb", dst_ + src_);
    frmutförbackup* w = openBackupWindow("Jobb");
    w->move(20, 40);
    // Simulation, mirroring and mirror simulation all ticked, so three result windows come, in the
    // order checked below.
    w->chkbackupsimulera->setChecked(true);
    w->chksync->setChecked(true);
    w->chksyncsimulera->setChecked(true);
    QStringList placed;
    // Shown as the modal show shows it, then closed the way the user closes it.
    auto expectOver = [&](const char* name, std::function<void(QWidget*)> close) {
        // name and close are copied in, because the callback runs during the run, after this
        // lambda has returned; w and placed live on through the test.
        dialogs().expectWindow(name, [&, name, close](QWidget* win) {
            // Shown here as the modal call would show it, so its placement can be measured.
            win->show();
            expectCentredOver(win, w);
            placed << name;
            close(win);
        });
    };
    expectOver("frmsyncfilermappar",
               [](QWidget* win) { static_cast<frmsyncfilermappar*>(win)->cmdstäng->click(); });
    expectOver("frmsimuleradbackup",
               [](QWidget* win) { static_cast<frmsimuleradbackup*>(win)->cmdstäng->click(); });
    expectOver("frmklarbackup", [](QWidget* win) { static_cast<frmklarbackup*>(win)->Command1->click(); });
    w->cmdkörbackup->click();
    EXPECT_EQ(placed, QStringList({"frmsyncfilermappar", "frmsimuleradbackup", "frmklarbackup"}));

    // Without the backup window (a saved list opened later) the main window is the place.
    w->hide();
    frmmain* m = prog().form<frmmain>();
    m->show();
    m->move(30, 20);
    auto* f = prog().form<frmsyncfilermappar>();
    f->show();
    expectCentredOver(f, m);
    f->cmdstäng->click();
}

} // namespace

// The job list is a list of marks: a click marks, a second click keeps the mark, Ctrl and a click
// takes it away. "Utför!" with nothing marked says so before it warns about mirroring.
TEST_F(BackupWindow, AClickMarksAJobAndUtforWithNothingMarkedSaysSoFirst) {
    auto* w = win();
    w->show();
    fillJobs({"A", "B"});
    // Clicks the centre of a row, with optional key modifiers such as Ctrl.
    const auto click = [w](int row, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(w->List1->viewport(), Qt::LeftButton, mods,
                          w->List1->visualItemRect(w->List1->item(row)).center());
    };
    click(0);
    EXPECT_EQ(selected(), QStringList({"0"}));
    click(0);
    EXPECT_EQ(selected(), QStringList({"0"})) << "a second click took the mark away";
    // A plain click on another row adds it to the marks without unmarking the first.
    click(1);
    EXPECT_EQ(selected(), QStringList({"0", "1"}));
    // Ctrl and a click is the only way a click takes a mark away.
    click(0, Qt::ControlModifier);
    EXPECT_EQ(selected(), QStringList({"1"}));
    w->cmdmarkera2->click();
    EXPECT_EQ(selected(), QStringList());

    w->chksync->setChecked(true);
    ASSERT_FALSE(prog().settings().chkvarnasync); // the mirror warning is on
    // With nothing marked the error window comes first, and the mirror warning is not shown.
    dialogs().expectWindow("frmerror", [](QWidget* d) {
        EXPECT_TRUE(
            static_cast<frmerror*>(d)->lblfel->toPlainText().contains("Du har inte valt något jobb!"));
    });
    w->cmdkörbackup2->click();
    EXPECT_TRUE(dialogs().verify().isEmpty());
    // With a job marked the warning comes first, and Avbryt runs nothing.
    click(1);
    // With row 1 marked the mirror warning appears; Cancel leaves Utför enabled, so no run
    // started.
    dialogs().expectMessage("Du har valt att spegla din backup utan att simulera", platform::Answer::Cancel);
    w->cmdkörbackup2->click();
    EXPECT_TRUE(w->cmdkörbackup->isEnabled());
    w->hide();
}
