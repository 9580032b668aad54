// What the engine says: its log lines, gathered and written together, and its error reports.
#include "run/copy_engine.h"

#include "core/program.h"
#include "platform/files.h"
#include "platform/paths.h"

using platform::RunError;

namespace {

const QString kLogErr = QStringLiteral("log_err.txt");
// Held log lines are written at least this often (milliseconds).
constexpr qint64 kHoldLogsMs = 1000;

QString felkod(const RunError& e) {
    return QStringLiteral("Felkod ") + QString::number(e.number) + ' ' +
           (e.description.isEmpty() ? platform::errorDescription(e.number) : e.description);
}

} // namespace

void BackupEngine::logLine(const QString& file, const QString& line) {
    pendingLogs_.add(file, line);
}

void BackupEngine::holdLogs(bool hold) {
    logsHeld_ = hold;
    if (!hold)
        flushLogs();
}

void BackupEngine::flushUnlessHeld() {
    if (!logsHeld_ || !lastFlush_.isValid() || lastFlush_.elapsed() >= kHoldLogsMs)
        flushLogs();
}

void BackupEngine::flushLogs() {
    // Copies still going on come first: their lines go before whatever follows them.
    bookCopies(0);
    lastFlush_.start();
    QString record;
    try {
        copyTimes_.flush(&record);
    } catch (const RunError& e) {
        recordNotSaved(e, record);
    }
    pendingLogs_.flush();
}

void BackupEngine::systemLog(const QString& text, bool error) {
    program().systemLog().append(text);
    if (error)
        program().systemLog().markError();
}

void BackupEngine::recordNotSaved(const RunError& e, const QString& record) {
    // Its lines stay noted and are tried again at the next flush; the run goes on, since only
    // times the disk did not keep are lost, and the error is said once.
    if (recordsNotSaved_.contains(record))
        return;
    recordsNotSaved_.insert(record);
    countError();
    logLine(kLogErr, QString());
    logLine(kLogErr,
            QStringLiteral("FEL: ") + felkod(e) +
                QStringLiteral(". Förteckningen över ändringstider som disken inte behöll kunde inte "
                               "sparas. (Jobb: ") +
                progress_.jobName() + ')');
    logLine(kLogErr, QStringLiteral("Till: ") + record);
    progress_.windowLog(QStringLiteral(" FEL: förteckningen över ändringstider kunde inte sparas: ") +
                        record);
    systemLog(QStringLiteral("FEL! Förteckningen över ändringstider kunde inte sparas: ") + record, true);
}

void BackupEngine::reportSizeError(const QString& head, const QString& source, qint64 sourceLen,
                                   const QString& target, qint64 targetLen) {
    const QString job = QStringLiteral(" (Jobb: ") + progress_.jobName() + ')';
    const QString original = QStringLiteral("Original: ") + source + QStringLiteral(" (") +
                             QString::number(sourceLen) + QStringLiteral(" bytes)");
    const QString kopia = QStringLiteral("Kopia: ") + target + QStringLiteral(" (") +
                          QString::number(targetLen) + QStringLiteral(" bytes)");
    logLine(kLogErr, QString());
    logLine(kLogErr, QStringLiteral("FEL: ") + head + job);
    logLine(kLogErr, original);
    logLine(kLogErr, kopia);
    QString sysHead = head;
    sysHead[0] = sysHead[0].toUpper();
    systemLog(QStringLiteral("FEL! ") + sysHead + job, true);
    systemLog(original, true);
    systemLog(kopia, true);
}

void BackupEngine::handleCopyError(const RunError& e, const QString& source, const QString& target,
                                   bool triedTwice) {
    progress_.busy(false);
    const QString job = QStringLiteral(" (Jobb: ") + progress_.jobName() + ')';
    if (e.number == 61) {
        const QString backup = program().job().txtbackupmapp;
        const QString full = diskFullText(backup, platform::freeBytes(backup));
        progress_.windowLog(QStringLiteral(" ") + full);
        // Said in the user's words: the error number and the procedure's name tell nothing.
        progress_.message(0, QStringLiteral("FEL! ") + full, QString());
        logLine(kLogErr, QString());
        logLine(kLogErr, QStringLiteral("FEL: ") + full);
        progress_.stopRun();
        fel_i_jobbet = true;
    }
    ++genomsökta_totalt;
    ++misslyckade_totalt;
    countError();
    logLine(kLogErr, QString());
    if (e.number == platform::kSourceChanged) {
        // Nothing was put in place: the old target stays, older than the changed source, so the
        // next run copies the file again.
        logLine(kLogErr, QStringLiteral("FEL: filen ändrades medan den kopierades och kopierades inte. Den "
                                        "kopieras vid nästa körning.") +
                             job);
        logLine(kLogErr, QStringLiteral("Från: ") + source);
        logLine(kLogErr, QStringLiteral("Till: ") + target);
        progress_.windowLog(QStringLiteral(" FEL: filen ändrades medan den kopierades: ") + source);
        systemLog(QStringLiteral("FEL! Filen ändrades medan den kopierades: ") + source, true);
        return;
    }
    if (triedTwice) {
        logLine(kLogErr, QStringLiteral("FEL: filen kunde inte kopieras. ") + felkod(e) + '.' + job);
        logLine(kLogErr, QStringLiteral("Från: ") + source);
        logLine(kLogErr, QStringLiteral("Till: ") + target);
        progress_.windowLog(QStringLiteral(" FEL: filen kunde inte kopieras: ") + source);
        systemLog(QStringLiteral("FEL! Filen kunde inte kopieras: ") + source, true);
        return;
    }
    logFailure(e, source, target);
}

void BackupEngine::failure(const RunError& e, const QString& source, const QString& target) {
    ++misslyckade_totalt;
    countError();
    logLine(kLogErr, QString());
    logFailure(e, source, target);
}

void BackupEngine::logFailure(const RunError& e, const QString& source, const QString& target) {
    logLine(kLogErr,
            QStringLiteral("FEL: ") + felkod(e) + QStringLiteral(" (Jobb: ") + progress_.jobName() + ')');
    logLine(kLogErr, QStringLiteral("Från: ") + source);
    if (!target.isEmpty())
        logLine(kLogErr, QStringLiteral("Till: ") + target);
    progress_.windowLog(QStringLiteral(" FEL: ") + felkod(e) + QStringLiteral(" (") + source + ')');
    systemLog(QStringLiteral("FEL! ") + felkod(e) + QStringLiteral(" (") + source + ')', true);
}

void BackupEngine::reportUnreadable(const RunError& e, const QString& source, const QString& target) {
    // The structure refresh and the copy may both meet it: it is one error of the run.
    const QString named = platform::withoutTrailingSeparator(source);
    if (unreadableNamed_.contains(named))
        return;
    unreadableNamed_.insert(named);
    failure(e, source, target);
    flushUnlessHeld();
}
