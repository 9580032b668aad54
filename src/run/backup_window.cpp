#include "run/backup_window.h"

#include "core/program.h"
#include "core/window_geometry.h"
#include "platform/accessibility.h"
#include "platform/click_label.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/icons.h"
#include "platform/progress_bar.h"
#include "platform/textfile.h"
#include "platform/vb.h"
#include "run/copy_engine.h"
#include "run/job_folder_model.h"
#include "run/mirror.h"
#include "run/result_dialogs.h"
#include "run/run_driver.h"
#include "run/run_status.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextCursor>
#include <QTime>
#include <QTimer>
#include <QWindow>

bool frmutförbackup::runGoingOn() const {
    return !cmdkörbackup->isEnabled();
}

void frmutförbackup::setRunInputLocked(bool locked) {
    if (locked == inputLocked_)
        return;
    inputLocked_ = locked;
    if (locked)
        syncSimEnabledBeforeRun_ = chksyncsimulera->isEnabled();
    for (QWidget* w :
         std::initializer_list<QWidget*>{chkbackupsimulera, chksync, cmdmarkera1, cmdmarkera2, cmdkörbackup2})
        w->setEnabled(!locked);
    chksyncsimulera->setEnabled(!locked && syncSimEnabledBeforeRun_);
}

bool frmutförbackup::eventFilter(QObject* watched, QEvent* e) {
    // The lists stay enabled, so they read normally and scroll; a press or a key would change
    // which job the run reads as current.
    if (inputLocked_) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::ContextMenu:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // Tab moves on; Enter and Escape go on to the window, which presses "Avbryt".
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Return &&
                key != Qt::Key_Enter && key != Qt::Key_Escape)
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// ---- entry points ----------------------------------------------------------------------------------

void frmutförbackup::commandline() {
    setCaption(QStringLiteral("commandline"));
    UnattendedRun unattended;
    cmdkörbackup_Click();
}

void frmutförbackup::backupdirekt() {
    cmdkörbackup_Click();
}

void frmutförbackup::schema() {
    // The popup of an earlier scheduled run goes first; it is built with the result dialogs.
    setCaption(QStringLiteral("schema"));
    UnattendedRun unattended;
    cmdkörbackup_Click();
}

void frmutförbackup::cmdkörbackup_Click() {
    // Yields inside a run run other handlers; a second start there would corrupt the first run.
    if (running() || runGoingOn())
        return;
    const RunPlan p = planFromControls();
    // A switch-off of the scheduler before this run began is not meant for it.
    if (p.kind == RunKind::ByHand)
        program().schema_avstängt = 0;
    driver().run(p);
    endOfRun(p.kind);
}

bool frmutförbackup::running() const {
    return driver_ && driver_->running();
}

const RunState& frmutförbackup::runState() const {
    static const RunState none;
    return driver_ ? driver_->state() : none;
}

void frmutförbackup::stopRun(RunStop why) {
    driver().stopRun(why);
}

RunPlan frmutförbackup::planFromControls() const {
    RunPlan p;
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->isSelected())
            p.jobs << i;
    p.kind = RunPlan::kindOf(windowTitle());
    p.simulate = chkbackupsimulera->isChecked();
    p.mirror = chksync->isChecked();
    p.mirrorSimulated = chksyncsimulera->isChecked();
    return p;
}

bool frmutförbackup::simulating() const {
    return running() ? runState().plan.simulate : chkbackupsimulera->isChecked();
}

void frmutförbackup::endOfRun(RunKind kind) {
    gemensamt_schema = false;
    setCaption(QStringLiteral("Utför backup"));
    // An unattended run leaves no window behind, however it ended: a later run by hand opens a
    // fresh one.
    if (kind != RunKind::ByHand && program().loaded<frmutförbackup>() == this)
        program().unload<frmutförbackup>();
}

void frmutförbackup::bringBack() {
    if (windowState() & Qt::WindowMinimized)
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void frmutförbackup::cmdkörbackup2_Click() {
    if (running() || runGoingOn())
        return;
    // With no job marked the run says so at once: a warning about mirroring nothing would come first.
    if (!runstatus::setting("chkvarnasync") && !List1->selectedItems().isEmpty()) {
        const auto a = program().dialogs.msgBox(
            QStringLiteral(
                "Du har valt att spegla din backup utan att simulera speglingen.\r\n"
                "Detta innebär att alla filer i din befintliga backupkopia som inte längre finns i "
                "originalet kommer att raderas från din backupkopia!\r\n\r\n"
                "Vill du istället få en lista över dessa filer efter genomförd backup, kan du avbryta nu "
                "och välja Simulera.\r\nVill du fortsätta ändå trycker du OK.\r\n\r\n"
                "(Du kan stänga av denna varning i Alternativ - Inställningar - Spegling i huvudfönstret)"),
            platform::MsgButtons::OkCancel, platform::MsgIcon::Exclamation, {}, platform::Answer::Cancel);
        if (a != platform::Answer::Ok)
            return;
    }
    cmdkörbackup_Click();
}

// ---- cancel, pause and the small handlers ---------------------------------------------------------

namespace {
bool askCancel() {
    return program().dialogs.msgBox(QStringLiteral("Vill du avbryta?"), platform::MsgButtons::YesNo,
                                    platform::MsgIcon::Question,
                                    QStringLiteral("Avbryta?")) == platform::Answer::Yes;
}
} // namespace

void frmutförbackup::cmdavbryt_Click() {
    if (askCancel())
        stopRun(RunStop::ByUser);
}

void frmutförbackup::cmdavbrytsync_Click() {
    if (askCancel()) {
        driver().stopMirror();
        runstatus::stopEditorScan();
    }
}

void frmutförbackup::setLblavbryt(const QString& text) {
    if (text == lblavbryt)
        return;
    lblavbryt = text;
    lblavbryt_Change();
}

void frmutförbackup::lblavbryt_Change() {
    if (lblavbryt != QLatin1String("1"))
        return;
    if (askCancel()) {
        stopRun(RunStop::ByUser);
        driver().stopMirror();
    } else {
        setLblavbryt(QString());
    }
}

void frmutförbackup::cmdpaus_Click() {
    runstatus::showPauseWindow();
}

void frmutförbackup::cmdvisalogg_Click() {
    runstatus::showRunLog(0);
}

void frmutförbackup::cmdvisalogg_MouseUp(int button) {
    if (button == 2)
        runstatus::showRunLog(1);
}

void frmutförbackup::lblhjälp_Click() {
    runstatus::openHelp();
}

void frmutförbackup::cmdmarkera1_Click() {
    for (int i = 0; i < List1->count(); ++i)
        List1->item(i)->setSelected(true);
}

void frmutförbackup::cmdmarkera2_Click() {
    for (int i = 0; i < List1->count(); ++i)
        List1->item(i)->setSelected(false);
}

void frmutförbackup::chksync_Click() {
    cmdkörbackup2->setVisible(chksync->isChecked());
    coverRunButton();
}

void frmutförbackup::coverRunButton() {
    // The mirror's "Utför!" lies over the plain one; a screen reader must meet only the one shown.
    cmdkörbackup->setVisible(cmdkörbackup2->isHidden());
}

void frmutförbackup::chksync_MouseUp() {
    if (chksync->isChecked()) {
        chksyncsimulera->setEnabled(true);
    } else {
        chksyncsimulera->setChecked(false);
        chksyncsimulera->setEnabled(false);
    }
}

void frmutförbackup::chksyncsimulera_Click() {
    if (chksyncsimulera->isChecked())
        cmdkörbackup2->hide();
    else if (chksync->isChecked())
        cmdkörbackup2->show();
    coverRunButton();
}

void frmutförbackup::showJobSummary(bool on) {
    // The summary lies over the folder list; the list under it is hidden, so it takes no focus.
    txtsammanställning->setVisible(on);
    List2->setVisible(!on);
}

void frmutförbackup::Command4_Click() {
    showJobSummary(true);
    Frame2->setTitle(QStringLiteral("Sammanställning för valt jobb:"));
    close();
}

void frmutförbackup::listerror_Click() {
    if (QListWidgetItem* it = listerror->currentItem()) {
        txtfil->setText(it->text());
        txtfil->setCursorPosition(txtfil->text().size());
    }
}

void frmutförbackup::txtloggtext_Change() {
    QScrollBar* s = txtloggtext->verticalScrollBar();
    s->setValue(s->maximum());
}

void frmutförbackup::List1_Click() {
    if (runGoingOn()) {
        txtsammanställning->clear();
        return;
    }
    try {
        MainWindowServices& m = program().mainWindow();
        m.selectJob(List1->currentRow());
        txtsammanställning->setPlainText(m.currentJobName() + QStringLiteral("\n\n") +
                                         program().job().txtsammanställning);
    } catch (...) {
        txtsammanställning->clear();
    }
}

void frmutförbackup::Timer1_Timer() {
    const QString job = List1->currentItem() ? List1->currentItem()->text() : QString();
    if (job != timerLastJob_)
        timerStarted_ = false;
    timerLastJob_ = job;
    const QDateTime now = program().clock.now();
    if (!timerStarted_)
        timerStart_ = now;
    const qint64 secs = timerStart_.secsTo(now) % 86400;
    lblsynctid->setText(QStringLiteral("Tidsåtgång: ") +
                        QTime(0, 0).addSecs(int(secs)).toString(QStringLiteral("HH:mm:ss")));
    timerStarted_ = true;
}

void frmutförbackup::lblantalfel_Change() {
    runstatus::setMainText("lblschema_antalfel", QString::number(engine().antalfel));
}

void frmutförbackup::lblinfo_Change() {
    runstatus::setMainText("lblschema_statuspågår", QStringLiteral("Speglar: ") + lblinfo->text());
}

void frmutförbackup::lblprocent3_Change() {
    Picture2->update(); // the box draws the part of the text beside the bar
    runstatus::setMainText("lblprocent", lblprocent3->text());
    if (frmprocent* p = program().loaded<frmprocent>())
        p->setProgressText(lblprocent3->text(), !imgerr->isHidden());
}

void frmutförbackup::txtbackup_Change() {
    if (runGoingOn())
        runstatus::setMainText("lblschema_mapp", txtbackup->text());
}

void frmutförbackup::txtfil_Change() {
    if (runGoingOn())
        runstatus::setMainText("lblschema_fil", txtfil->text());
}

// ---- the window log and the error count -----------------------------------------------------------

void frmutförbackup::addLogLine(const QString& text) {
    addLogRaw(QStringLiteral("\n") + platform::timeText(program().clock.now()) + text);
}

void frmutförbackup::addLogRaw(const QString& text) {
    // Appending at the end keeps a long log cheap; the box keeps its own line breaks.
    QTextCursor c(txtloggtext->document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
}

QStringList frmutförbackup::Split(const QString& text, const QString& delimiter) {
    return platform::Split(text, delimiter);
}

// ---- preselection ---------------------------------------------------------------------------------

void frmutförbackup::spara_valda_inställningar() {
    // After a run an entry carries its copy count; the job's own name is what must match later.
    const MainWindowServices& jobs = program().mainWindow();
    QStringList names;
    for (int i = 0; i < List1->count(); ++i) {
        if (!List1->item(i)->isSelected())
            continue;
        const QString text = List1->item(i)->text();
        const QString job = i < jobs.jobCount() ? jobs.jobName(i) : QString();
        names << (!job.isEmpty() && text.startsWith(job + QStringLiteral(" (")) ? job : text);
    }
    try {
        platform::writeLines(program().path(QStringLiteral("valda_inställningar.ini")), names);
    } catch (const platform::RunError& e) {
        runstatus::systemLogError(QStringLiteral("FEL! Kunde inte spara lista över förvalda jobb. Felkod ") +
                                  QString::number(e.number) + QLatin1Char(' ') + e.description);
    }
}

void frmutförbackup::Form_Activate() {
    if (runstatus::schedulerOn())
        return;
    if (runstatus::reminderVisible())
        return;
    const QString file = program().path(QStringLiteral("valda_inställningar.ini"));
    if (!platform::fileExists(file))
        return;
    try {
        const QStringList lines = platform::readLines(file);
        for (const QString& line : lines)
            for (int i = 0; i < List1->count(); ++i)
                if (List1->item(i)->text() == line)
                    List1->item(i)->setSelected(true);
    } catch (const platform::RunError& e) {
        runstatus::systemLogError(QStringLiteral("FEL! Kunde inte förmarkera valda jobb. Felkod ") +
                                  QString::number(e.number) + QLatin1Char(' ') + e.description);
    }
}

// ---- loading and unloading ------------------------------------------------------------------------

void frmutförbackup::Form_Load() {
    setWindowIcon(program().mainWindow().icon());
    txtfil->clear();
    txtbackup->clear();
    txtmapparkvar->clear();
    lblantalfelrätt->clear();
    lbl1->clear();
    lbl2->clear();
    open_windowsize();
    frame_sync->move(geometry::tw(120), geometry::tw(120));
}

bool frmutförbackup::Form_Unload() {
    if (runstatus::schedulerPanelVisible() && isVisible()) {
        hide();
        program().mainWindow().showWindow();
        return false;
    }
    if (isVisible() && runGoingOn()) {
        cmdavbryt_Click();
        return false;
    }
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        spara_windowsize();
    program().schema_avstängt = 0;
    return true;
}

void frmutförbackup::closeEvent(QCloseEvent* e) {
    if (!Form_Unload()) {
        e->ignore();
        return;
    }
    e->accept();
    program().unload<frmutförbackup>();
}

namespace {
// `w` is `owner` or a window opened over it (its child or one it is the owner of for the window
// manager), as the program's message boxes are.
bool opensOver(QWidget* w, const QWidget* owner) {
    for (int depth = 0; w && depth < 16; ++depth) {
        w = w->window();
        if (w == owner)
            return true;
        if (QWidget* p = w->parentWidget()) {
            w = p;
            continue;
        }
        const QWindow* handle = w->windowHandle();
        const QWindow* transient = handle ? handle->transientParent() : nullptr;
        w = nullptr;
        if (transient)
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->windowHandle() == transient)
                    w = top;
    }
    return false;
}
} // namespace

bool frmutförbackup::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        // Only becoming the program's active form marks the saved selection, and never while a
        // run works from its plan (a box of the run closing over the window activates it again).
        if (!activeForm_) {
            activeForm_ = true;
            if (!running() && !runGoingOn())
                Form_Activate();
        }
    } else if (e->type() == QEvent::WindowDeactivate) {
        QWidget* now = QApplication::activeWindow();
        if (now && !opensOver(now, this))
            activeForm_ = false;
    }
    return QWidget::event(e);
}

void frmutförbackup::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Shown again, it becomes the active form anew; a minimise is no hiding.
    if (!e->spontaneous())
        activeForm_ = false;
}

void frmutförbackup::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!e->spontaneous())
        List1->setFocus(); // the window opens at the jobs to choose
}
