// The run-log procedures of the backup window; the file work is in run_log.
#include "run/backup_window.h"

#include "core/program.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "run/copy_engine.h"
#include "run/run_driver.h"
#include "run/run_log.h"
#include "run/run_status.h"

#include <QFileInfo>

namespace {
// Builds the message as the literal, the error number, a space, the description and a full stop;
// with a literal ending in "Felkod ", number 53 and description "X", the text ends in "Felkod 53
// X.".
QString failure(const QString& literal, const platform::RunError& e) {
    return literal + QString::number(e.number) + QLatin1Char(' ') + e.description + QLatin1Char('.');
}
} // namespace

// Takes the mode from RunDriver::logMode applied to the current plan, so the log is started in the
// mode the run itself uses.
runlog::RunMode frmutförbackup::runLogMode() const {
    return RunDriver::logMode(plan());
}

void frmutförbackup::tömlogfil(const QString& startDate, const QString& startTime) {
    runlog::startLog(program().programFolder(), runLogMode(), startDate, startTime);
}

void frmutförbackup::kopiera_exlog_till_log() {
    // A failed fold is written to the system log and not passed on, so the caller carries on after
    // it.
    try {
        runlog::foldExclusions(program().programFolder());
    } catch (const platform::RunError& e) {
        runstatus::systemLogError(failure(QStringLiteral("Ett fel uppstod under skrivning till loggfil. "
                                                         "Plats: Utför backup, kopiera exlogg till logg. "
                                                         "Felkod "),
                                          e));
    }
}

void frmutförbackup::kopiera_errorlog_till_log() {
    try {
        // Without a run log there is nothing to add to: no window lines, no system log lines and
        // no fold.
        if (!QFileInfo::exists(runlog::logPath(program().programFolder())))
            return;
        // Each missing-drive entry goes to the window log with a leading space and to the system
        // log before the same list is folded into the run log.
        for (const QString& entry : engine().listsaknadenhet) {
            addLogLine(QLatin1Char(' ') + entry);
            runstatus::systemLog(runlog::driveEntrySystemText(entry));
        }
        runlog::foldErrors(program().programFolder(), engine().listsaknadenhet);
    } catch (const platform::RunError& e) {
        runstatus::systemLogError(failure(
            QStringLiteral(
                "Ett fel uppstod under skrivning till loggfil. Plats: Utför backup, kopiera errorlogg till "
                "logg. Felkod "),
            e));
    }
}

// The facts arrive by value; the three flags are overwritten from the plan, and scheduled is also
// true whenever the scheduler is on.
QString frmutförbackup::spara_loggfil_i_loggmapp(const QDateTime& start, runlog::SavedLogFacts facts) {
    const RunPlan p = plan();
    facts.simulated = p.simulate;
    facts.scheduled = p.kind == RunKind::Scheduled || runstatus::schedulerOn();
    facts.commandline = p.kind == RunKind::CommandLine;
    QString saved;
    try {
        saved = runlog::saveLog(program().programFolder(), start, facts);
        // Old saved logs are pruned only after this run's log was saved, and the system log is
        // told only when at least one was deleted.
        const int deleted = runlog::pruneSavedLogs(program().programFolder());
        if (deleted > 0)
            runstatus::systemLog(runlog::pruneMessage(deleted));
    } catch (const platform::RunError& e) {
        // Because saved is only set when saveLog returns, an empty saved means the save itself
        // failed, and only then is the note added that the log was not kept.
        runstatus::systemLogError(
            failure(
                QStringLiteral(
                    "FEL! Ett fel uppstod under hantering av loggfil. Plats: Utför backup, spara loggfil i "
                    "loggmapp. Felkod "),
                e) +
            (!saved.isEmpty() ? QString()
                              : QStringLiteral(" Körningens logg sparades inte i Sparade loggar.")));
    }
    // Empty when saveLog threw; otherwise whatever saveLog returned.
    return saved;
}
