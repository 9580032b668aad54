// A screen reader finds a name on every control of the scheduler's windows and of the panel, and
// the keyboard closes them.
#include "platform/accessibility.h"
#include "scheduler/pause_window.h"
#include "scheduler/reminder_window.h"
#include "scheduler/saved_lists_window.h"
#include "scheduler/schedule_editor.h"
#include "scheduler_fixture.h"
#include "support/accessible.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

TEST_F(SchedulerTest, EveryControlOfTheSchedulersWindowsHasAName) {
    platform::installAccessibility();
    // A third job, C, is written with a schedule, so the editor's list holds a scheduled job
    // beside two without one; cmdload_Click runs before the editor fills its job list.
    frmmain* m = jobs({"A", "B"});
    testutil::writeScheduledJob(group(), "C");
    m->cmdload_Click();
    frmschema2* e = prog().form<frmschema2>();
    e->fillJobList();
    e->show();
    e->Form_Activate();
    // The editor is checked in three states, each labelled in the failure message: the start page,
    // the per-job page that cmdstartställin_Click opens, and the common page that optunikglobal[1]
    // switches to.
    EXPECT_EQ(testutil::unnamedControls(e), QStringList()) << "start page";
    e->cmdstartställin_Click();
    EXPECT_EQ(testutil::unnamedControls(e), QStringList()) << "per job";
    e->optunikglobal[1]->setChecked(true);
    EXPECT_EQ(testutil::unnamedControls(e), QStringList()) << "common";
    e->hide();

    frmbackuppåminnelse::showReminder();
    EXPECT_EQ(testutil::unnamedControls(prog().form<frmbackuppåminnelse>()), QStringList());
    frmbackuppåminnelse::closeReminder();
    frmschemasync::visa({"2024-06-05 22.00.10"});
    EXPECT_EQ(testutil::unnamedControls(prog().form<frmschemasync>()), QStringList());
    // frmpaus::pausa does not return while the pause lasts, so the checks are registered
    // beforehand as a callback run when the window shows, and the callback closes the window
    // itself to end the pause.
    dialogs().expectWindow("frmpaus", [](QWidget* w) {
        w->show();
        EXPECT_EQ(testutil::unnamedControls(w), QStringList());
        // The time is named by its tooltip; its chosen value is its text.
        auto* time = w->findChild<QComboBox*>("Combo1");
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(time);
        EXPECT_EQ(i->text(QAccessible::Name), "Fortsätt om...");
        ASSERT_NE(i->textInterface(), nullptr);
        EXPECT_EQ(i->textInterface()->text(0, i->textInterface()->characterCount()), time->currentText());
        // Guards the comparison above, which would also pass if both texts were empty.
        EXPECT_FALSE(time->currentText().isEmpty());
        w->close();
    });
    frmpaus::pausa();

    m->show();
    // Ticking chkaktiveraschema puts the main window in its waiting state; the assertion stops the
    // test if it did not, since both checks below rely on it.
    m->chkaktiveraschema->setChecked(true);
    ASSERT_TRUE(m->chkaktiveraschema->isChecked());
    EXPECT_EQ(testutil::unnamedControls(m), QStringList()) << "waiting";
    // The running state is shown by raising frameschemapågår and showing the label and the pause
    // button, so that their names are checked too.
    m->frameschemapågår->raise();
    m->lblvisabackupfönstret->show();
    m->cmdschemapaus->show();
    EXPECT_EQ(testutil::unnamedControls(m), QStringList()) << "running";
    m->hide();
}

// Escape does what each window's close button does, wherever the focus is in the window.
TEST_F(SchedulerTest, EscapeClosesEachWindowAsItsCloseButtonDoes) {
    platform::installAccessibility();
    jobs({"A", "B"});
    // Opens the editor the same way as the first test; with settingsPage true it goes on to the
    // per-job page, so both pages are tried.
    auto editor = [this](bool settingsPage) {
        frmschema2* e = prog().form<frmschema2>();
        e->fillJobList();
        e->show();
        e->Form_Activate();
        if (settingsPage)
            e->cmdstartställin_Click();
        return static_cast<QWidget*>(e);
    };
    // Each opener returns its window as a QWidget, paired with the text that names it.
    const testutil::WindowOpeners windows{
        {"paus",
         [this] {
             frmpaus* w = prog().form<frmpaus>();
             w->show();
             return static_cast<QWidget*>(w);
         }},
        {"påminnelse",
         [this] {
             frmbackuppåminnelse::showReminder();
             return static_cast<QWidget*>(prog().form<frmbackuppåminnelse>());
         }},
        {"sparade listor",
         [this] {
             frmschemasync::visa({"2024-06-05 22.00.10"});
             return static_cast<QWidget*>(prog().form<frmschemasync>());
         }},
        {"schemaläggning, startsida", [&] { return editor(false); }},
        {"schemaläggning, inställningar", [&] { return editor(true); }},
    };
    testutil::expectEscapeClosesFromEveryControl(windows);
}
