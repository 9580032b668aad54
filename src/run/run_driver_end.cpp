// Run end, summary and the window's return to idle.
#include "run/run_driver.h"

#include "core/program.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/textfile.h"
#include "platform/vb.h"
#include "run/copy_engine.h"
#include "run/mirror.h"
#include "run/run_log.h"
#include "run/run_status.h"

#include <algorithm>

namespace {

QString n(long long v) {
    return QString::number(v);
}
QString mb(float v) {
    return platform::Format(v, QStringLiteral("0.00"));
}
QString mb(double v) {
    return mb(float(v)); // rounded as the run's single-precision totals always were
}

// Turns seconds into hours, minutes and seconds, each at least two digits, with hours not wrapped
// at a day: 3725 gives 01:02:05, and 100000 gives 27:46:40.
QString durationText(qint64 secs) {
    // A negative span, an end before the start, is shown as 00:00:00.
    if (secs < 0)
        secs = 0;
    return QStringLiteral("%1:%2:%3")
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// Both texts are what runEnd stored in the RunState for the result dialog.
QString RunDriver::resultText() const {
    return state_.resultText;
}

QString RunDriver::summaryBlock() const {
    return state_.summary;
}

// The "av N" total of the count lines, the scheduler entry and the saved log. A run stopped after
// its counting finished is measured against the larger of files looked at and files counted: 400
// looked at of 1000 counted gives 1000. Any other run, or one stopped before the count ended, uses
// the files looked at.
long long RunDriver::filesToLookAt() const {
    if (cancelled() && counted_)
        return std::max<long long>(e_.genomsökta_totalt, e_.filtotal);
    return e_.genomsökta_totalt;
}

// Reads state(), not state_, so a scheduler switched off or a program asked to end counts as a
// stop here. A scheduler switched off is worded as a stop by the user. Only an unstopped run falls
// through to the error count, which chooses between done with errors and done without.
QString RunDriver::verdict() const {
    switch (state().stop) {
    case RunStop::DiskFull:
        return QStringLiteral(
            "  Backupkörningen avbröts. Det finns inte tillräckligt ledigt utrymme på enheten!");
    case RunStop::ByClosing:
        return QStringLiteral("  Backupkörningen avbröts när programmet stängdes!");
    case RunStop::ByUser:
    case RunStop::SchedulerOff:
        return QStringLiteral("  Backupkörningen avbröts av användaren!");
    case RunStop::None:
        break;
    }
    return e_.antalfel > 0 ? QStringLiteral("  Backup slutfördes med fel!")
                           : QStringLiteral("  Backup slutfördes utan fel.");
}

// Closes the per-job pass in a fixed order: progress windows down, end time and counts shown,
// result text and summary built, the log's closing block and header written, and the error flag
// kept. report() uses what this stores.
void RunDriver::runEnd() {
    // The job in the main window is read again, so its summary tells of the run just recorded; a
    // refresh that could not be saved was this run's only, and the job shows what its files hold.
    e_.unsavedRefreshes.clear();
    // Jobs are read again from their files, not from listings kept during the run.
    e_.forgetKeptListings();
    // A current index below zero means no job is chosen, and nothing is selected again.
    if (mainWindow().currentJobIndex() >= 0)
        selectJob(mainWindow().currentJobIndex());
    view_.applyProgress();
    view_.followCopyCount(false);
    view_.showProgressWindow(false);
    const QDateTime end = program().clock.now();
    const QString endTime = platform::timeText(end);
    // startMoment_ is invalid when the run ended before the test write passed; its duration is
    // then 00:00:00.
    const QString duration = durationText(startMoment_.isValid() ? startMoment_.secsTo(end) : 0);
    // A simulation copied nothing: its windows and its logs alike say what would be copied.
    const bool sim = plan().simulate;
    const long long lookedAt = filesToLookAt();
    // The copy count as the run has it, not as it was last shown.
    if (!copiedLine_.isEmpty())
        copiedLine_ = copiedCountLabel(sim) + n(e_.kopierade_totalt);
    copiedLine_ += QStringLiteral(" av ") + n(lookedAt) + QStringLiteral("     Tidsåtgång: ") + duration;
    timesLine_ += QStringLiteral(", slutade kl. ") + endTime;
    view_.showTimes(timesLine_, copiedLine_);

    // The stop is taken in once, so the result text, the dialog and the log header all tell of the
    // same stop even if one arrives while they are written.
    const bool wasCancelled = cancelled();
    QString result = logRunStop(wasCancelled, duration);
    const QString errors = n(e_.antalfel);
    // Must come before loadResult: reportMissingFolders may set imgerr, which the dialog reads for
    // its error marker.
    logCounts(result, lookedAt, errors);
    reportMissingFolders(result);
    view_.foldErrorLog();
    state_.resultText = result;

    const QStringList rows = summaryRows(errors);
    // The summary keeps CRLF line ends between rows.
    state_.summary = rows.join(QStringLiteral("\r\n"));
    // Loading the result dialog takes the error marker and plays its sound, as its first write did.
    view_.loadResult(e_.imgerr, wasCancelled, result, rows);

    const bool sync = plan().mirror;
    const bool syncSim = plan().mirrorSimulated;
    const QString mirror = sync && syncSim ? QStringLiteral("Spegling: JA (simulerad)")
                           : sync          ? QStringLiteral("Spegling: JA")
                                           : QStringLiteral("Spegling: NEJ");
    // The log's closing block is a blank line, the time line, the copy line, a blank, the mirror
    // line and a blank, then the summary rows.
    QStringList closing{QString(), timesLine_, copiedLine_, QString(), mirror, QString()};
    closing += rows;
    appendLog(closing);
    // A stopped run is not one that was done, nor one whose every job was refused: its log says
    // so from its first line on.
    if (wasCancelled)
        markLogStopped();
    else if (nothingBackedUp())
        markLogNotRun();
    view_.showFile(QString());
    view_.showTargetFolder(QString());
    // hadErrors is only ever set here, never cleared, and missing folders count through imgerr.
    if (e_.antalfel > 0 || e_.imgerr)
        state_.hadErrors = true;
}

// The window's log and the program log say how the run ended; the result text begins with it.
QString RunDriver::logRunStop(bool wasCancelled, const QString& duration) {
    // The returned first line of the result text is short, while the window and program log get
    // the duration. Only a finished run's program-log line starts with "Resultat: ".
    if (wasCancelled) {
        view_.windowLog(QLatin1Char(' ') + simPrefix_ +
                        QStringLiteral("Backupkörning avbröts! Tidsåtgång: ") + duration);
        systemLog(simPrefix_ + QStringLiteral("Backupkörning avbröts! Tidsåtgång: ") + duration);
        return simPrefix_ + QStringLiteral("Backup avbröts.");
    }
    view_.windowLog(QLatin1Char(' ') + simPrefix_ + QStringLiteral("Backup slutade. Tidsåtgång: ") +
                    duration);
    systemLog(QStringLiteral("Resultat: ") + simPrefix_ + QStringLiteral("Backup slutade. Tidsåtgång: ") +
              duration);
    return simPrefix_ + QStringLiteral("Backup klar.");
}

// Adds the copy and error line to the result text, says the count in the window and program log,
// and sets the status line.
void RunDriver::logCounts(QString& result, long long lookedAt, const QString& errors) {
    const bool sim = plan().simulate;
    // The result text says the simulated count in its own words rather than passing it through
    // simulatedText.
    result += QStringLiteral("\n") +
              (sim ? platform::fileCount(e_.kopierade_totalt) + QStringLiteral(" skulle kopieras. ")
                   : platform::countText(e_.kopierade_totalt, QStringLiteral("fil kopierad. "),
                                         QStringLiteral("filer kopierade. "))) +
              errors + QStringLiteral(" fel.");
    const QString counts = n(e_.kopierade_totalt) + QStringLiteral(" av ") +
                           platform::countText(lookedAt, QStringLiteral("fil kopierades. "),
                                               QStringLiteral("filer kopierades. ")) +
                           errors + QStringLiteral(" fel.");
    // The window and program log say the real-run sentence, turned by simulatedText when nothing
    // was copied.
    const QString shownCounts = sim ? simulatedText(counts) : counts;
    view_.appendToWindowLog(QStringLiteral("\n") + QString(15, QLatin1Char(' ')) + shownCounts);
    systemLog(QStringLiteral("Resultat: ") + shownCounts);
    // The versions line comes only when the run used version handling.
    if (e_.versionshantering_använd) {
        const QString v =
            platform::countText(e_.versioner_totalt, QStringLiteral("äldre fil sparad av versionshantering."),
                                QStringLiteral("äldre filer sparade av versionshantering."));
        const QString shown = sim ? simulatedText(v) : v;
        view_.appendToWindowLog(QStringLiteral("\n") + QString(15, QLatin1Char(' ')) +
                                QStringLiteral("Totalt ") + shown);
        systemLog(QStringLiteral("Resultat: ") + shown);
    }
    view_.showCopiedAndErrors(copiedCountLabel(plan().simulate) + n(e_.kopierade_totalt) +
                              QStringLiteral(", antal fel: ") + errors);
}

// The view is given the list even when it is empty.
void RunDriver::reportMissingFolders(QString& result) {
    const QStringList missing = e_.listerror.entries();
    view_.showMissingFolders(missing);
    if (!missing.isEmpty()) {
        result += QStringLiteral("\nVissa mappar kunde inte kopieras, eftersom de inte existerar.");
        systemLog(QStringLiteral(
            "Resultat: FEL! Vissa mappar kunde inte kopieras eftersom de inte existerar. Se loggen."));
        QStringList lines{QString(),
                          QStringLiteral("FEL: Följande mappar (inkl. undermappar) kunde inte kopieras "
                                         "eftersom de inte existerar:")};
        lines += missing;
        appendLog(lines);
        // Missing folders set the error marker but do not raise antalfel, so the "N fel" totals
        // leave them out.
        e_.imgerr = true;
        view_.showCounters();
    }
}

// A simulation's counts are what it would have copied and saved.
QStringList RunDriver::summaryRows(const QString& errors) const {
    const bool sim = plan().simulate;
    const QString copied = sim ? QStringLiteral("skulle kopieras") : QStringLiteral("kopierades");
    QStringList s{QStringLiteral("Sammanställning:")};
    if (sim)
        s << QStringLiteral("  Simulerad backup.");
    s << QStringLiteral("  ") + platform::fileCount(e_.kopierade_totalt) + QLatin1Char(' ') + copied +
             QStringLiteral(" totalt.")
      << QStringLiteral("  ") + platform::fileCount(e_.genomsökta_totalt) +
             QStringLiteral(" genomsöktes totalt.")
      << QString()
      << QStringLiteral("  ") +
             platform::fileCount(e_.nya_totalt, QStringLiteral("ny"), QStringLiteral("nya")) +
             QLatin1Char(' ') + copied + QStringLiteral(" (+)  (exkl. ev. skyddade filer).")
      << QStringLiteral("  ") +
             platform::fileCount(e_.ändrade_totalt, QStringLiteral("ändrad"), QStringLiteral("ändrade")) +
             QLatin1Char(' ') + copied + QStringLiteral(" (exkl. ev. skyddade filer).")
      << QStringLiteral("  ") +
             platform::fileCount(e_.skyddade_totalt, QStringLiteral("skyddad"), QStringLiteral("skyddade")) +
             QLatin1Char(' ') + copied + QStringLiteral(" (*).")
      << QStringLiteral("  ") + platform::fileCount(e_.exkluderade_totalt) + QStringLiteral(" exkluderades.");
    // Files with a wrong size after copying are counted as failed too: 3 failed and 2 of wrong
    // size give 5 failed, "varav 2".
    if (e_.fel_filstorlek_totalt == 0)
        s << QStringLiteral("  ") + platform::fileCount(e_.misslyckade_totalt) +
                 QStringLiteral(" misslyckades.");
    else
        s << QStringLiteral("  ") + platform::fileCount(e_.misslyckade_totalt + e_.fel_filstorlek_totalt) +
                 QStringLiteral(" misslyckades, varav ") + n(e_.fel_filstorlek_totalt) +
                 QStringLiteral(" p.g.a fel filstorlek efter kopiering.");
    s << QStringLiteral("  ") + mb(e_.mb_kopierat) +
             (sim ? QStringLiteral(" MB skulle kopieras.") : QStringLiteral(" MB kopierat."));
    // Adds mirror rows only when the plan mirrors; the note on unmirrored jobs is added either
    // way.
    addMirrorRows(s);
    if (mi_.ej_speglat_jobb)
        s << QStringLiteral("  Notera: Det finns jobb som inte speglats.");
    s << QString();
    if (e_.versionshantering_använd)
        s << QStringLiteral("  ") +
                 (sim ? platform::countText(e_.versioner_totalt,
                                            QStringLiteral("äldre fil skulle sparas av versionshantering."),
                                            QStringLiteral("äldre filer skulle sparas av versionshantering."))
                      : platform::countText(e_.versioner_totalt,
                                            QStringLiteral("äldre fil sparad av versionshantering."),
                                            QStringLiteral("äldre filer sparade av versionshantering.")))
          << QString();
    // The verdict is always the last row.
    s << QStringLiteral("  Totalt ") + errors + QStringLiteral(" fel.") << verdict();
    return s;
}

// Files deleted totals single files plus the files inside deleted folders: 3 and 10 give 13. A
// simulated mirror says they can be deleted.
void RunDriver::addMirrorRows(QStringList& s) const {
    if (!plan().mirror)
        return;
    const bool syncSim = plan().mirrorSimulated;
    const Mirror& mi = mi_;
    const long deletedFiles = mi.raderade_enstaka_filer + mi.raderade_mappfiler;
    const QString verb = syncSim ? QStringLiteral("kan raderas") : QStringLiteral("raderades");
    s << QString() << (syncSim ? QStringLiteral("Spegling (simulerad):") : QStringLiteral("Spegling:"))
      << QStringLiteral("  ") +
             platform::countText(mi.raderade_mappar, QStringLiteral("mapp ") + verb + QStringLiteral(", "),
                                 QStringLiteral("mappar ") + verb + QStringLiteral(", ")) +
             platform::fileCount(mi.raderade_mappfiler) + QLatin1Char('.')
      << QStringLiteral("  ") +
             platform::fileCount(mi.raderade_enstaka_filer, QStringLiteral("enstaka"),
                                 QStringLiteral("enstaka")) +
             QLatin1Char(' ') + verb + QLatin1Char('.')
      << QStringLiteral("  Totalt ") +
             (syncSim ? platform::fileCount(deletedFiles) + QStringLiteral(" kan raderas")
                      : platform::fileCount(deletedFiles, QStringLiteral("raderad"),
                                            QStringLiteral("raderade"))) +
             QLatin1Char('.')
      << QStringLiteral("  ") + mb(mi.mb_raderat) +
             (syncSim ? QStringLiteral(" MB kan raderas.") : QStringLiteral(" MB raderat."));
}

void RunDriver::markLogStopped() {
    markLog(runlog::stoppedHeaderLine, QStringLiteral("att körningen avbröts"));
}

void RunDriver::markLogNotRun() {
    markLog(runlog::notRunHeaderLine, QStringLiteral("att backupen inte utfördes"));
}

// The header is found by the line headerLine makes from the same mode, start date and time the run
// began its log with, and is replaced by the line `header` makes. A failure is said only in the
// program log, and the run goes on.
void RunDriver::markLog(QString (*header)(const runlog::RunMode&, const QString&, const QString&),
                        const QString& what) {
    const runlog::RunMode mode = logMode(plan());
    try {
        runlog::replaceHeader(program().programFolder(), runlog::headerLine(mode, startDate_, startTime_),
                              header(mode, startDate_, startTime_));
    } catch (const platform::RunError& e) {
        runstatus::systemLogError(QStringLiteral("FEL! Loggens första rad kunde inte ändras till ") + what +
                                  QStringLiteral(". Felkod ") + n(e.number) + QLatin1Char(' ') +
                                  e.description);
    }
}

// Runs after runEnd: the window goes idle, the log is saved, and what follows depends on how the
// run was started.
void RunDriver::report() {
    view_.clearFoldersLeft();
    idleState();
    runstatus::systemLogSeparator(false);
    // Only a simulated mirror that found at least one file to delete adds this note.
    if (plan().mirrorSimulated && mi_.raderade_enstaka_filer + mi_.raderade_mappfiler >= 1)
        appendLog({QString(),
                   QStringLiteral("Filer och mappar som raderats manuellt från speglingsloggen loggas inte i "
                                  "denna loggfil.")});
    QString savedLog;
    // A simulation's log is saved only after its simulation window has closed, by
    // saveAfterSimulation.
    if (!plan().simulate)
        savedLog = saveLog();
    const RunKind mode = plan().kind;
    if (mode == RunKind::Scheduled) {
        const bool errors = e_.imgerr;
        // Several jobs of the common setting ran together: no single job is named.
        const QString jobPart = view_.commonSchedule() && selectedCount() != 1
                                    ? QStringLiteral(". ")
                                    : QStringLiteral(" av \"") + lastJob_ + QStringLiteral("\". ");
        lastJob_ = jobPart;
        view_.showLastJob(lastJob_);
        const RunStop stop = state().stop;
        QString note;
        if (stop == RunStop::ByUser)
            note = QStringLiteral("Användaren avbröt. ");
        else if (stop == RunStop::ByClosing)
            note = QStringLiteral("Programmet stängdes. ");
        // A job refused is named with its reason, and a run that backed nothing up is none done.
        const bool notRun = stop == RunStop::None && nothingBackedUp();
        if (!notRun && !refusedRuns_.isEmpty())
            note += refusedRuns_.join(QLatin1Char(' ')) + QLatin1Char(' ');
        if (errors)
            note += n(e_.antalfel) + QStringLiteral(" fel uppstod. Kontrollera loggen.");
        if (errors) {
            runstatus::setTray(runstatus::Tray::Error);
            runstatus::setTrayTag(QStringLiteral("err"));
        }
        view_.showSchedulePopup();
        // The entry is the start date and time, then either the refusals or done or stopped with
        // the job phrase, counts and note. It carries the saved log's path, empty for a
        // simulation.
        mainWindow().addSchedulerLogEntry(
            startDate_ + QLatin1Char(' ') + startTime_ +
                (notRun ? QStringLiteral(" Backup kunde inte utföras: ") + refusedRuns_.join(QLatin1Char(' '))
                        : (stop == RunStop::None ? QStringLiteral(" Backup utförd")
                                                 : QStringLiteral(" Backup avbröts")) +
                              jobPart + platform::fileCount(e_.kopierade_totalt) + QStringLiteral(" av ") +
                              n(filesToLookAt()) +
                              (plan().simulate ? QStringLiteral(" skulle kopieras. ")
                                               : QStringLiteral(" kopierades. ")) +
                              note),
            savedLog);
        view_.saveLeftoverList(startStamp_);
        view_.closeAfterUnattendedRun();
    } else if (mode == RunKind::CommandLine) {
        // Started from the command line: no popup and no scheduler entry, only the leftover list
        // and the window's close.
        view_.saveLeftoverList(startStamp_);
        view_.closeAfterUnattendedRun();
    } else {
        // The windows below wait for the user, who may meanwhile start other work on the files,
        // and other processes may run: the run lets go of both first.
        letGo();
        // The window's summary of the chosen job is read again too: it was made before the run.
        view_.refreshJobSummary();
        view_.showHeldMessage();
        // A program that is to end shows no more results.
        auto ending = [] { return program().operations().stopRequested(); };
        if (plan().mirror && plan().mirrorSimulated && !ending())
            view_.showLeftovers(startStamp_);
        if (plan().simulate) {
            if (!ending())
                view_.showSimulation();
            // Saves the simulation's log even when the program is ending, for saveAfterSimulation
            // takes its own hold.
            saveAfterSimulation();
        }
        if (!ending())
            view_.showResult();
    }
    view_.showJobSummary(true);
}

// The facts the saved log is named and filed by. A run stopped is never also not run, the same
// rule as for the log's first line.
QString RunDriver::saveLog() {
    runlog::SavedLogFacts facts;
    facts.jobs = selectedCount();
    facts.jobName = lastJob_;
    facts.copied = e_.kopierade_totalt;
    facts.lookedAt = filesToLookAt();
    facts.megabytes = e_.mb_kopierat;
    facts.errors = e_.antalfel;
    facts.mirrored = plan().mirror && !plan().mirrorSimulated;
    facts.stopped = cancelled();
    facts.notRun = !facts.stopped && nothingBackedUp();
    return view_.saveRunLog(startStamp_, facts);
}

void RunDriver::saveAfterSimulation() {
    // log.txt now also holds what the simulation window copied. Another operation or process that
    // began meanwhile may be rewriting it: then no copy is saved rather than a wrong one.
    if (hold() != Hold::Held) {
        runstatus::systemLogError(QStringLiteral("FEL! Körningens logg sparades inte i Sparade loggar, "
                                                 "eftersom en annan åtgärd pågick."));
        return;
    }
    // Its returned path is not needed: the simulated run's scheduler entry, if any, was already
    // written.
    saveLog();
    letGo();
}
