// Procedures of the backup window that hand over to the mirror engine, the programs around a
// job and the result windows.
#include "run/backup_window.h"

#include "core/error_dialog.h"
#include "core/job_files.h"
#include "core/module1.h"
#include "core/program.h"
#include "core/run_memory.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/events.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "platform/vb.h"
#include "run/copy_engine.h"
#include "run/job_programs.h"
#include "run/leftover_window.h"
#include "run/mirror.h"
#include "run/result_dialogs.h"
#include "run/run_driver.h"
#include "run/run_log.h"
#include "run/run_status.h"
#include "run/simulation_window.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <utility>

namespace {

// The mirroring panel of the window, as the mirror engine sees it. What changes per file or
// folder (the name, the status, the counts, the bars) is shown with the run's refresh, a few
// times a second, as the copy pass's progress is.
class WindowMirrorView : public MirrorView {
  public:
    // The view keeps a reference to the window, which owns it through mirrorView_ (see mirror()).
    explicit WindowMirrorView(frmutförbackup& w) : w_(w) {}
    void windowLog(const QString& text) override { w_.addLogLine(text); }
    void appendToWindowLog(const QString& text) override { w_.addLogRaw(text); }
    void runLog(const QString& line) override {
        runlog::appendLinesToLog(runlog::logPath(program().programFolder()), {line});
    }
    void errorLog(const QStringList& lines) override {
        platform::appendLines(runlog::errLogPath(program().programFolder()), lines);
    }
    void countError() override { w_.countError(); }
    // Any one of the three is enough: the mirror stopped in the run state, schema_avstängt equal
    // to 1, or a stop requested through the program's operations.
    bool cancelled() override {
        return w_.runState().mirrorStopped || program().schema_avstängt == 1 ||
               program().operations().stopRequested();
    }
    // Throttled to one pass per 20 ms: calls at 0, 5 and 25 ms do the work at 0 and 25 and return
    // at once at 5. The first call always passes, as the timer is not yet valid.
    void yield() override {
        if (timer_.isValid() && timer_.elapsed() < 20)
            return;
        if (w_.refreshDue()) {
            apply();
            w_.applyProgress();
        }
        platform::doEvents();
        timer_.restart();
    }
    // Hiding writes the pending values first, so the labels hold the last ones when the panel is
    // shown again; showing raises it above the widgets it overlaps.
    void showPanel(bool on) override {
        if (!on)
            apply();
        w_.frame_sync->setVisible(on);
        if (on)
            w_.frame_sync->raise();
    }
    void setMainFolderCaption(const QString& text) override { w_.frame_sync->setTitle(text); }
    // The setters only store the value and set its dirty flag; the widgets change in apply(),
    // which runs from yield() when a refresh is due, from showPanel(false) and before the deletion
    // question.
    void setStatus(const QString& text) override {
        status_ = text;
        statusDirty_ = true;
    }
    void setCurrentName(const QString& text) override {
        name_ = text;
        nameDirty_ = true;
    }
    void setFoldersLeft(int n) override {
        foldersLeft_ = n;
        foldersLeftDirty_ = true;
    }
    void setDeletedCounts(long folders, long files, const QString& mark) override {
        deletedFolders_ = folders;
        deletedFiles_ = files;
        mark_ = mark;
        deletedDirty_ = true;
    }
    void setProgress(double folders, double files) override {
        folderShare_ = folders;
        fileShare_ = files;
        progressDirty_ = true;
    }
    // Timer1 is started with a 1000 ms interval only when it is not already active, so repeated
    // calls do not restart its count.
    void setWorking(bool on) override {
        if (on && !w_.Timer1->isActive())
            w_.Timer1->start(1000);
        else if (!on)
            w_.Timer1->stop();
    }
    void setSchedulerStatus(const QString& text) override {
        runstatus::setMainText("lblschema_statuspågår", text);
    }
    // Returns false without asking unless the run was started by hand and dialogs are not
    // unattended.
    bool confirmLargeDeletion(const QString& question) override {
        // Asked as the mirror's own warning asks; a close request meanwhile answers Cancel.
        if (w_.plan().kind != RunKind::ByHand || program().dialogs.unattended())
            return false;
        // Pending values are shown first so the question is asked over the panel's current state.
        apply();
        // Enter never deletes: "Nej" is the default.
        return program().dialogs.msgBox(question, platform::MsgButtons::YesNo, platform::MsgIcon::Exclamation,
                                        {}, platform::Answer::No) == platform::Answer::Yes &&
               !cancelled();
    }

  private:
    // Writes only fields whose dirty flag is set, then clears all flags so the next call writes
    // only what changed since.
    void apply() {
        // Status is written only when it differs from lblinfo's text, so lblinfo_Change runs only
        // on a real change.
        if (statusDirty_ && status_ != w_.lblinfo->text()) {
            w_.lblinfo->setText(status_);
            w_.lblinfo_Change();
        }
        if (nameDirty_) {
            w_.txtsyncfilmapp->setText(name_);
            // Puts the cursor after the last character of the name.
            w_.txtsyncfilmapp->setCursorPosition(int(name_.size()));
        }
        if (foldersLeftDirty_)
            w_.lblantalmappar->setText(QStringLiteral("Antal mappar kvar: ") + QString::number(foldersLeft_));
        if (deletedDirty_) {
            w_.lblraderademappar->setText(QStringLiteral("Mappar raderade: ") +
                                          QString::number(deletedFolders_) + mark_);
            w_.lblraderadefiler->setText(QStringLiteral("Filer raderade: ") + QString::number(deletedFiles_) +
                                         mark_);
        }
        if (progressDirty_) {
            // Shares are clamped to 0..1 and scaled to the picture's width: 0.5 of a 200-pixel
            // Picture4 gives 100 pixels, 1.3 gives 200 and -0.2 gives 0.
            w_.lblprocent22->resize(int(qBound(0.0, folderShare_, 1.0) * w_.Picture4->width()),
                                    w_.lblprocent22->height());
            w_.lblprocent11->resize(int(qBound(0.0, fileShare_, 1.0) * w_.Picture5->width()),
                                    w_.lblprocent11->height());
        }
        statusDirty_ = nameDirty_ = foldersLeftDirty_ = deletedDirty_ = progressDirty_ = false;
    }

    frmutförbackup& w_;
    // Time since the last unthrottled yield; invalid until the first one.
    QElapsedTimer timer_;
    QString status_, name_, mark_;
    int foldersLeft_ = 0;
    long deletedFolders_ = 0, deletedFiles_ = 0;
    double folderShare_ = 0, fileShare_ = 0;
    bool statusDirty_ = false, nameDirty_ = false, foldersLeftDirty_ = false, deletedDirty_ = false,
         progressDirty_ = false;
};

} // namespace

// Built on first use: the view is made before the Mirror, which is given a reference to it, and
// both then live as long as the window's pointers hold them.
Mirror& frmutförbackup::mirror() {
    if (!mirror_) {
        mirrorView_ = std::make_unique<WindowMirrorView>(*this);
        mirror_ = std::make_unique<Mirror>(*mirrorView_);
    }
    return *mirror_;
}

void frmutförbackup::stäng_program_före_backup() {
    JobPrograms::stäng_program_före_backup(program().job().txtprogramstopp);
}

void frmutförbackup::starta_program_efter_backup() {
    JobPrograms::starta_program_efter_backup(program().job().txtprogramstart);
}

namespace {
MirrorJob currentMirrorJob() {
    // The options as the rule book judged them: the job's lines are read once, by JobFiles.
    MirrorJob job;
    // The job is read for the group folder in program().jobbgruppmapp.
    job.job = program().job().job(program().jobbgruppmapp);
    return job;
}
JobFiles currentJobFiles() {
    return JobFiles(program().jobbgruppmapp, program().mainWindow().currentJobName());
}
} // namespace

// Gathers the job's options, the remembered mount roots and held roots, the job's name and id and
// the engine's roots, refusals and kept listings into one MirrorJob before the mirror judges it.
void frmutförbackup::sync_förbered() {
    MirrorJob job = currentMirrorJob();
    const JobFiles files = currentJobFiles();
    const RunMemory memory = RunMemory::read(files);
    job.mountRoots = memory.mountRoots;
    job.heldRoots = memory.held;
    job.job.name = files.name();
    job.job.id = files.readId();
    job.ownRoots = engine().ownRoots;
    job.refusedMains = engine().refusedMains;
    job.kept = &engine().keptListings();
    // The approved folders are keyed by the row selected in List1; with no entry for that row,
    // job.approved is left as MirrorJob sets it.
    const auto approved = engine().approvedBackupFolders.find(List1->currentRow());
    if (approved != engine().approvedBackupFolders.end())
        job.approved = approved->second;
    Mirror& mi = mirror();
    // Cleared before the pass so the check below sees only this job's error, which is then carried
    // into the engine's flag; the engine's flag is never cleared here.
    mi.fel_i_jobbet = false;
    mi.namedMounts = engine().otherMountsNamed;
    const RunPlan p = plan();
    mi.sync_förbered(job, p.mirror, p.mirrorSimulated, runstatus::setting("chkpapperskorg_synk"));
    if (mi.fel_i_jobbet)
        engine().fel_i_jobbet = true;
    // Held mirrors are remembered right after the pass, before the panel is hidden and Timer1
    // stopped.
    rememberHeldMirrors(files, job.heldRoots);
    frame_sync->hide();
    Timer1->stop();
}

void frmutförbackup::rememberJobRun() {
    // A simulated run leaves the job's files as they were.
    if (plan().simulate)
        return;
    MirrorJob job = currentMirrorJob();
    const JobFiles files = currentJobFiles();
    const RunMemory before = RunMemory::read(files);
    job.mountRoots = before.mountRoots;
    RunMemory memory;
    // Mount roots to keep are judged from the job's previous roots and what the mirror did.
    memory.mountRoots = mountRootsToRemember(job, mirror());
    memory.disks = driver().disksToRemember();
    memory.held = before.held; // remembered as the mirror held them
    // Nothing is written when roots and disks match the stored ones and either the file already
    // exists or there is nothing to store; a first run with no roots and no disks thus creates no
    // file.
    if (memory.mountRoots == job.mountRoots && memory.disks == before.disks &&
        (files.hasFile(RunMemory::kFile) || (job.mountRoots.isEmpty() && memory.disks.isEmpty())))
        return;          // nothing new: the unchanged run writes nothing
    memory.write(files); // a failure is the run's error
}

void frmutförbackup::rememberHeldMirrors(const JobFiles& files, const QStringList& before) {
    // Remembered as soon as the mirror has judged, whatever becomes of the rest of the run: a
    // held mirror must not be let through by the next unattended run.
    QStringList released, held;
    // The new list keeps each earlier held root in its order unless a verdict released it, then
    // adds each root held by bound: with before [A, B], B released and C held by bound, held
    // becomes [A, C].
    for (const MirrorVerdict& v : mirror().verdicts)
        if (v.releasesHold)
            released << v.at;
    for (const QString& root : before)
        if (!released.contains(root) && !held.contains(root))
            held << root;
    for (const MirrorVerdict& v : mirror().verdicts)
        if (v.byBound() && !held.contains(v.at))
            held << v.at;
    // An unchanged list or a simulated run writes nothing.
    if (held == before || plan().simulate)
        return;
    RunMemory memory = RunMemory::read(files);
    memory.held = held;
    try {
        memory.write(files);
    } catch (const platform::RunError& e) {
        // A failed write is reported through the driver instead of being thrown, so the run goes
        // on.
        driver().jobFileNotSaved(files.name(), files.path(RunMemory::kFile), e);
    }
}

void frmutförbackup::visa_procent(bool show) {
    // Showing loads the progress window and shows it minimized; hiding unloads it.
    if (show) {
        frmprocent* p = program().form<frmprocent>();
        p->showMinimized();
    } else {
        program().unload<frmprocent>();
    }
}

void frmutförbackup::visa_popup_schema(const QString& detail, bool notStarted) {
    const bool errors = engine().imgerr;
    const bool stopped = runStopped();
    // With errors only the error setting decides; without errors the success setting must be on
    // and this window hidden.
    if (errors ? !runstatus::setting("chkschemapopupfel")
               : !runstatus::setting("chkschemapopupok") || isVisible())
        return;
    frmbackupfel* f = program().form<frmbackupfel>();
    // A stop without errors is told where a run without errors would be, never as one done.
    if (errors || stopped)
        f->showErrors(QString::number(engine().antalfel), detail,
                      notStarted ? frmbackupfel::End::NotStarted
                      : stopped  ? frmbackupfel::End::Stopped
                                 : frmbackupfel::End::Errors);
    else
        f->showSuccess(engine().kopierade_totalt, simulating());
    f->show();
}

void frmutförbackup::visa_syncfilermappar(const QDateTime& start) {
    // Nothing to show without a mirror or without leftovers.
    if (!mirror_ || mirror_->leftovers.isEmpty())
        return;
    frmsyncfilermappar* f = program().form<frmsyncfilermappar>();
    f->List1->clear();
    f->List1->addItems(mirror_->leftovers);
    // The button's tag carries the run's start as text.
    f->cmdsparalogg_Tag = platform::dateTimeText(start);
    f->cmdsparalogg->show();
    const Mirror& m = *mirror_;
    // The total counts files of deleted folders plus single files, and the megabytes are shown
    // with two decimals.
    const long files = m.raderade_enstaka_filer + m.raderade_mappfiler;
    f->lblinfo->setText(
        platform::countText(m.raderade_mappar, QStringLiteral("mapp med "), QStringLiteral("mappar med ")) +
        platform::fileCount(m.raderade_mappfiler) + QStringLiteral(", och ") +
        platform::fileCount(m.raderade_enstaka_filer, QStringLiteral("enstaka"), QStringLiteral("enstaka")) +
        QStringLiteral(", totalt ") + platform::fileCount(files) + QStringLiteral(" kan raderas,   ") +
        platform::Format(float(m.mb_raderat), QStringLiteral("0.00")) + QStringLiteral(" MB"));
    program().dialogs.showModal(f);
}

void frmutförbackup::spara_syncschemalista_till_fil(const QDateTime& start) {
    // As in the window above: no mirror or no leftovers means no file.
    if (!mirror_ || mirror_->leftovers.isEmpty())
        return;
    try {
        // The list is saved under the run's start as text; a failure is written to the system log
        // only.
        writeLeftoverList(platform::dateTimeText(start), mirror_->leftovers);
    } catch (const platform::RunError& e) {
        runstatus::systemLogError(
            QStringLiteral("FEL! Ett fel uppstod när speglingsloggen skulle sparas. Felkod ") +
            QString::number(e.number) + e.description + QLatin1Char('.'));
    }
}

void frmutförbackup::visa_simulerad_backup() {
    const BackupEngine& e = engine();
    // With no simulated sources no window is shown.
    if (e.simKällor.isEmpty())
        return;
    frmsimuleradbackup* s = program().form<frmsimuleradbackup>();
    s->List1->clear();
    s->List1->addItems(e.simKällor);
    // The targets are cut or padded to the number of sources: 5 targets for 3 sources keep the
    // first 3, 2 targets for 3 sources get one empty entry.
    s->List2 = e.simMål.mid(0, e.simKällor.size());
    s->List2.resize(e.simKällor.size());
    s->backupFolders = e.simBackupFolders;
    s->setWindowTitle(QStringLiteral("Simulerad backup"));
    QString info =
        QStringLiteral("Den simulerade backupen är slutförd. Nedan ser du filer som är nyare eller ändrade "
                       "och därför kan skrivas över till backupmappen.");
    // The versioning note is added only when the job has versioning chosen.
    if (program().job().choices.versioning)
        info += QStringLiteral(" Observera att versionshantering INTE gäller för de filer du kopierar här!");
    s->Label1->setText(info);
    s->cmdkopieraalla->setText(QStringLiteral("Backup alla"));
    s->cmdkopieramarkerad->setText(QStringLiteral("Backup markerade"));
    s->lblinfo->setText(
        frmsimuleradbackup::infoText(s->List1->count(), engine().nya_totalt, engine().ändrade_totalt));
    program().dialogs.showModal(s);
}

// Lets the reporter log the message and prepare its dialog, then records in messageHeld_ whether a
// dialog is now loaded for showHeldMessage.
void frmutförbackup::holdMessage(int number, const QString& text, const QString& place,
                                 const QString& description) {
    // A dialog that someone else prepared and never showed is not this run's: the message gets a
    // fresh one.
    if (frmerror* d = program().loaded<frmerror>(); d && !d->isVisible() && !messageHeld_)
        program().unload<frmerror>();
    Module1::logga_meddelande(number, 0, text, place, description);
    // True when logga_meddelande left an error dialog loaded.
    messageHeld_ = program().loaded<frmerror>() != nullptr;
}

// The first two numbers passed to logga_meddelande choose between logging, showing and both.
void frmutförbackup::holdRefusal(const QString& text, const QString& place) {
    // An unattended run shows no dialog: its refusal goes to the logs as it always did.
    if (plan().kind != RunKind::ByHand) {
        Module1::logga_meddelande(0, -1, text, place);
        return;
    }
    // A hand-started run logs the refusal now and keeps it for showHeldMessage unless errors are
    // ignored.
    Module1::logga_meddelande(-1, 0, text, place); // the same line, without the dialog
    // With "Ignorera fel" the run would not have shown it either.
    if (!program().settings().chkignorerafel)
        heldRefusals_.append({text, place});
}

// Shows the refusals first, then the held message, through the one error dialog the reporter uses.
void frmutförbackup::showHeldMessage() {
    Program& p = program();
    // The member is emptied before any dialog is shown, so refusals added meanwhile stay for a
    // later call.
    const auto refusals = std::exchange(heldRefusals_, {});
    frmerror* held = messageHeld_ ? p.loaded<frmerror>() : nullptr;
    messageHeld_ = false;
    // A dialog already visible is not held any more and is left as it is.
    if (held && held->isVisible())
        held = nullptr;
    // The kept message lives in the reporter's one dialog, which the refusals use first.
    QString heldText;
    bool heldInformation = false;
    // With refusals pending, the held dialog's text and icon kind are saved and the dialog
    // unloaded, so the refusals get it first.
    if (held && !refusals.isEmpty()) {
        heldText = held->lblfel->toPlainText();
        heldInformation = held->showsInformation();
        p.unload<frmerror>();
        held = nullptr;
    }
    for (const auto& [text, place] : refusals)
        Module1::logga_meddelande(-2, -1, text, place); // below -1: shown again, not logged again
    // The held message is rebuilt in a fresh dialog with its text and, when it was information,
    // the information picture.
    if (!heldText.isEmpty()) {
        held = p.form<frmerror>();
        held->setText(heldText);
        if (heldInformation)
            held->Image1->setPixmap(held->Image2->pixmap());
    }
    if (held)
        p.dialogs.showModal(held);
}

// Fills the result window from the engine's totals; cancelled comes from the stop the driver
// recorded.
void frmutförbackup::visa_klarbackup() {
    frmklarbackup* k = program().form<frmklarbackup>();
    ResultCounts c;
    c.errors = engine().antalfel;
    c.nya = engine().nya_totalt;
    c.ändrade = engine().ändrade_totalt;
    c.skyddade = engine().skyddade_totalt;
    c.kopierade = engine().kopierade_totalt;
    c.genomsökta = engine().genomsökta_totalt;
    c.cancelled = driver().stopRecorded();
    c.total = engine().filtotal;
    c.simulated = simulating();
    k->fillBars(c);
    program().dialogs.showModal(k);
}
