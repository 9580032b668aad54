/*
 * Builds and keeps up the run's log files in the program folder. startLog writes log.txt's header.
 * foldExclusions and foldErrors later move the side logs into it. replaceHeader rewrites the
 * header when a run stops or never starts. lastRunText reads the header back for the last-run
 * line. saveLog copies the finished log into "Sparade loggar" under a name built from the run's
 * facts, and pruneSavedLogs trims that folder. appendToLog is the one write path for appended
 * text, and PendingLines gathers lines per file before sending them through it.
 */
#include "run/run_log.h"

#include "core/program.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "platform/vb.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace runlog {

QString logPath(const QString& f) {
    return platform::joinPath(f, QStringLiteral("log.txt"));
}
QString errLogPath(const QString& f) {
    return platform::joinPath(f, QStringLiteral("log_err.txt"));
}
QString exLogPath(const QString& f) {
    return platform::joinPath(f, QStringLiteral("log_ex.txt"));
}
QString savedLogFolder(const QString& f) {
    return platform::joinPath(f, QStringLiteral("Sparade loggar"));
}

namespace {
// The prefixes come in a fixed order, so a scheduled simulation gives "Schemalagd Simulerad ".
QString headerPrefixes(const RunMode& mode) {
    QString line;
    if (mode.scheduled)
        line += QStringLiteral("Schemalagd ");
    if (mode.simulated)
        line += QStringLiteral("Simulerad ");
    if (mode.commandline)
        line += QStringLiteral("Startkommando-startad ");
    return line;
}
} // namespace

QString headStamp(const QString& date, const QString& time) {
    return date + QStringLiteral("  ") + time;
}

QString headerLine(const RunMode& mode, const QString& startDate, const QString& startTime) {
    return headerPrefixes(mode) + QStringLiteral("Backup utförd ") + headStamp(startDate, startTime);
}

// "Backup avbröts " is one character longer than "Backup utförd ", and one blank before the time
// takes it back, so this line is exactly as long as headerLine's.
QString stoppedHeaderLine(const RunMode& mode, const QString& startDate, const QString& startTime) {
    return headerPrefixes(mode) + QStringLiteral("Backup avbröts ") + startDate + QLatin1Char(' ') +
           startTime;
}

QString notRunHeaderLine(const RunMode& mode, const QString& startDate, const QString& startTime) {
    return headerPrefixes(mode) + QStringLiteral("Backup kunde inte utföras ") +
           headStamp(startDate, startTime);
}

// There are two ways to swap the header: writing over the first bytes when the new head encodes to
// the same size and no details are added, otherwise reading, editing and rewriting every line.
void replaceHeader(const QString& folder, const QString& header, const QString& replacement,
                   const QStringList& details) {
    const QString path = logPath(folder);
    const QByteArray head = platform::encodeLines({QString(), header});
    const QByteArray next = platform::encodeLines({QString(), replacement});
    // The compared bytes are the leading empty line plus the header, as startLog wrote them, so
    // everything after them is left untouched.
    if (details.isEmpty() && head.size() == next.size()) {
        // Written over where it lies: the log may be hundreds of megabytes.
        QFile f(path);
        try {
            platform::openRegularFile(f, QIODevice::ReadWrite);
        } catch (const platform::RunError& e) {
            if (e.number == platform::kNotRegularFile)
                return; // named where it was written
            throw;
        }
        // A log that does not begin with this header belongs to another run and is left as it is.
        if (f.read(head.size()) != head)
            return;
        // The read moved the position past the head, so it must go back to 0 before writing.
        if (!f.seek(0) || f.write(next) != next.size() || !f.flush())
            platform::throwErrno(errno);
        return;
    }
    QStringList lines = platform::readLines(path);
    if (lines.size() < 2 || !lines[0].isEmpty() || lines[1] != header)
        return;
    lines[1] = replacement;
    // Details land right after the header, ahead of the empty line that startLog put after it.
    for (qsizetype i = 0; i < details.size(); ++i)
        lines.insert(2 + i, details[i]);
    platform::writeLines(path, lines);
}

QString refusedClosing() {
    return QStringLiteral("De jobb du valt kunde inte köras. Avslutar körningen.");
}

QString unwritableClosing() {
    return QStringLiteral("De jobb du valt gick inte att skriva till. Avslutar körningen.");
}

QString noJobsClosing() {
    return QStringLiteral("Inga jobb valda för backup. Avslutar körningen.");
}

QString lastRunText(const QStringList& firstLines, const QStringList& lastLines) {
    // Error 62 is raised when there is no second line to read a header from.
    if (firstLines.size() < 2)
        platform::throwError(62);
    // A start with nothing chosen adds its line to the log before it and does not start anew.
    qsizetype last = lastLines.size() - 1;
    // Trailing empty lines and "nothing chosen" lines are skipped so that the run's own closing
    // line is found.
    while (last >= 0 && (lastLines[last].isEmpty() || lastLines[last] == noJobsClosing()))
        --last;
    QString header = firstLines[1];
    // A restore, a folder synchronisation or a simulation writes the same log but is no backup.
    const bool backup = !header.contains(QStringLiteral("Simulerad ")) &&
                        (header.contains(QStringLiteral("Backup utförd ")) ||
                         header.contains(QStringLiteral("Backup avbröts ")) ||
                         header.contains(QStringLiteral("Backup kunde inte utföras ")));
    if (!backup)
        return {};
    // A run whose log reads "utförd" but ends with the refused or unwritable closing never ran a
    // job, so its header is shown as "kunde inte utföras".
    if (last >= 0 && (lastLines[last] == refusedClosing() || lastLines[last] == unwritableClosing()))
        header.replace(QStringLiteral("Backup utförd "), QStringLiteral("Backup kunde inte utföras "));
    return header;
}

// Each write swallows its own RunError, so a log that cannot be written never keeps the run from
// starting.
void startLog(const QString& folder, const RunMode& mode, const QString& startDate,
              const QString& startTime) {
    try {
        platform::writeLines(logPath(folder), {QString(), headerLine(mode, startDate, startTime), QString()});
    } catch (const platform::RunError&) {
    }
    try {
        platform::writeLines(errLogPath(folder), {QString()});
    } catch (const platform::RunError&) {
    }
}

void foldExclusions(const QString& folder) {
    const QString ex = exLogPath(folder);
    const QString log = logPath(folder);
    if (!QFileInfo::exists(ex) || !QFileInfo::exists(log))
        return;
    const QStringList lines = platform::readLines(ex);
    if (!lines.isEmpty())
        appendLinesToLog(log, lines);
    // This is reached only when the append did not throw, so a failed fold keeps log_ex.txt's
    // lines.
    platform::writeText(ex, QString());
}

bool foldErrors(const QString& folder, const QStringList& listsaknadenhet) {
    const QString log = logPath(folder);
    if (!QFileInfo::exists(log))
        return false;
    if (!listsaknadenhet.isEmpty()) {
        QStringList lines{QString()};
        lines += listsaknadenhet;
        appendLinesToLog(log, lines);
    }
    const QString err = errLogPath(folder);
    if (QFileInfo::exists(err)) {
        const QStringList lines = platform::readLines(err);
        if (!lines.isEmpty())
            appendLinesToLog(log, lines);
        // log_err.txt goes back to the one empty line startLog leaves it with.
        platform::writeLines(err, {QString()});
    }
    return true;
}

QString driveEntrySystemText(const QString& entry) {
    // "FEL:x" becomes "FEL! x", and any other entry is returned unchanged.
    if (entry.left(4) == QLatin1String("FEL:"))
        return QStringLiteral("FEL! ") + entry.mid(4);
    return entry;
}

namespace {

// More saved logs of one name than runs fit in one second.
constexpr int kMostSavedLogsOfOneName = 1000;

const QString kJobPart = QStringLiteral("Backup av ");
const QString kMirroredJobPart = QStringLiteral("Backup med spegling av ");

// The summary with `job` standing for the job's name in capitals.
QString summaryOf(const SavedLogFacts& f, const QString& job) {
    // The mirroring wording is used only for a simulation that mirrored, because only there does
    // the name need to admit that the backup folder was changed.
    QString s = f.simulated && f.mirrored ? kMirroredJobPart : kJobPart;
    // A single job gives "Backup av DOKUMENT. ", and three jobs give "Backup av 3 jobb. ".
    s += f.jobs == 1 ? job + QStringLiteral(". ") : QString::number(f.jobs) + QStringLiteral(" jobb. ");
    if (f.simulated)
        s.prepend(QStringLiteral("Simulerad "));
    if (f.scheduled)
        s.prepend(QStringLiteral("Schemalagd "));
    // Prepending in this order leaves "Startkommando-startad Schemalagd Simulerad " at the front.
    if (f.commandline)
        s.prepend(QStringLiteral("Startkommando-startad "));
    if (f.notRun) {
        s += QStringLiteral("Kunde inte utföras. ");
    } else {
        // A simulation copied nothing: its name tells what it would have copied.
        s += platform::fileCount(f.copied) + QStringLiteral(" av ") + QString::number(f.lookedAt) +
             (f.simulated ? QStringLiteral(" skulle kopieras. ") : QStringLiteral(" kopierades. "));
        s += platform::Format(static_cast<float>(f.megabytes), QStringLiteral("0.00")) +
             QStringLiteral(" MB. ");
    }
    const QString errors = QString::number(f.errors) + QStringLiteral(" fel!");
    // A stopped run with 2 errors ends in "Avbröts, 2 fel!", and a finished one with none ends in
    // "Inga fel".
    if (f.stopped)
        s += QStringLiteral("Avbröts") + (f.errors >= 1 ? QStringLiteral(", ") + errors : QString());
    else
        s += f.errors >= 1 ? errors : QStringLiteral("Inga fel");
    // A job name is a file name, but keep a saved log inside its folder whatever it holds.
    s.replace(QLatin1Char('/'), QLatin1Char('-'));
    return s;
}

} // namespace

QString savedLogSummary(const SavedLogFacts& f) {
    return summaryOf(f, f.jobName.toUpper());
}

QString nthSavedLogName(const QString& name, int nth) {
    if (nth <= 1)
        return name;
    const QString ending = QStringLiteral(".txt");
    // ("a.txt", 3) gives "a(3).txt". A name without ".txt" gets "(3)" at its very end.
    const qsizetype at = name.endsWith(ending) ? name.size() - ending.size() : name.size();
    return name.left(at) + QLatin1Char('(') + QString::number(nth) + QLatin1Char(')') + name.mid(at);
}

QString savedLogName(const QDateTime& start, const SavedLogFacts& facts, int nth) {
    QString stamp = platform::dateTimeText(start);
    stamp.replace(QLatin1Char(':'), QLatin1Char('.'));
    const auto nameWith = [&](const QString& job) {
        return nthSavedLogName(QStringLiteral("log ") + stamp + QLatin1Char(' ') + summaryOf(facts, job) +
                                   QStringLiteral(".txt"),
                               nth);
    };
    const QString job = facts.jobName.toUpper();
    const QString name = nameWith(job);
    // The name is measured in UTF-8 bytes with its "(nth)" already added, so the cut leaves room
    // for the suffix.
    const qsizetype over = name.toUtf8().size() - platform::kLongestFileName;
    // Only a single-job name can be shortened. A name with several jobs carries no job name to
    // cut.
    if (over <= 0 || facts.jobs != 1)
        return name;
    // For example, a 300-byte name against a 255-byte limit is 45 over, so a 100-byte job name
    // gets 55 bytes.
    const int room = int(job.toUtf8().size() - over);
    return nameWith(platform::fitToBytes(job, room));
}

bool savedLogOfJob(const QString& fileName, const QString& jobName) {
    const QString job = jobName.toUpper();
    // Only the first "Backup av " counts, and the job name is compared in capitals, as summaryOf
    // wrote it.
    const qsizetype at = fileName.indexOf(kJobPart);
    if (at < 0)
        return false;
    const QString rest = fileName.mid(at + kJobPart.size());
    if (rest.startsWith(job + QStringLiteral(". ")))
        return true;
    // A cut name: its beginning, then "…".
    const qsizetype cut = rest.indexOf(QStringLiteral("…. "));
    // For a cut name, the text before "…. " must be a non-empty start of the job name.
    return cut > 0 && job.startsWith(rest.left(cut));
}

QString saveLogAs(const QString& folder, const std::function<QString(int nth)>& nameFor) {
    const QString saved = savedLogFolder(folder);
    if (!platform::folderExists(saved))
        platform::makePath(saved);
    // Jobs whose names differ only in case, two runs in one second, or long names cut alike give
    // one name: the copy goes in only where no file of its name is, as one step.
    const platform::FileInfo none;
    for (int nth = 1;; ++nth) {
        const QString target = platform::joinPath(saved, nameFor(nth));
        // Only spares copying a large log in vain; the placing below is what decides.
        if (nth < kMostSavedLogsOfOneName && platform::fileInfo(target).exists)
            continue;
        try {
            platform::copyKeepTime(logPath(folder), target, {}, {}, nullptr, &none);
            return target;
        } catch (const platform::RunError& e) {
            // A kTargetChanged error means another file took the name first, so the loop moves on
            // to the next number.
            if (e.number != platform::kTargetChanged || nth == kMostSavedLogsOfOneName)
                throw;
        }
    }
}

QString saveLog(const QString& folder, const QDateTime& start, const SavedLogFacts& facts) {
    return saveLogAs(folder, [&](int nth) { return savedLogName(start, facts, nth); });
}

int pruneSavedLogs(const QString& folder, int keep) {
    const QString saved = savedLogFolder(folder);
    QStringList names;
    for (const QString& n : platform::listFileNames(saved))
        if (platform::matchesPattern(n, QStringLiteral("*.txt")))
            names << n;
    platform::sortNames(names);
    int deleted = 0;
    // With 53 ".txt" files and keep 50, the first 3 in sorted order go. With 50 or fewer, nothing
    // is deleted.
    for (int i = 0; i < names.size() - keep; ++i) {
        platform::removeFile(platform::joinPath(saved, names[i]));
        ++deleted;
    }
    return deleted;
}

QString pruneMessage(int deleted) {
    if (deleted == 1)
        return QStringLiteral("Raderade en gammal loggfil eftersom gränsen på 50 loggfiler är nådd.");
    if (deleted > 1)
        return QStringLiteral("Raderade ") + QString::number(deleted) +
               QStringLiteral(" gamla loggfiler eftersom gränsen på 50 loggfiler är nådd.");
    return {};
}

void appendToLog(const QString& path, const QString& text) {
    try {
        platform::appendText(path, text);
    } catch (const platform::RunError& e) {
        // Only the not-a-regular-file case is absorbed. Every other failure reaches the caller.
        if (e.number != platform::kNotRegularFile)
            throw;
        // Never waited on nor written into: named once, and the run goes on.
        SystemLog& log = program().systemLog();
        // The path is part of the key, so each such file is named once however often it is
        // appended to.
        log.appendOnce(QStringLiteral("ingen vanlig fil ") + path,
                       QStringLiteral("FEL! Loggfilen är ingen vanlig fil och skrivs inte: ") + path);
        log.markError();
    }
}

void appendLinesToLog(const QString& path, const QStringList& lines) {
    appendToLog(path, QString::fromUtf8(platform::encodeLines(lines)));
}

void PendingLines::add(const QString& file, const QString& line) {
    QString& pending = pending_[file];
    pending += line;
    pending += QStringLiteral("\r\n");
    // The count is in characters, plus 2 for CR LF, not in encoded bytes.
    bytes_ += line.size() + 2;
    // The buffer flushes once 262144 characters have gathered across all files together.
    if (bytes_ >= 256 * 1024)
        flush();
}

void PendingLines::flush() {
    std::map<QString, QString> pending;
    // Swapping first empties the buffer even when an append throws, which is why unwritten lines
    // are dropped.
    pending.swap(pending_);
    bytes_ = 0;
    // The std::map hands files over in name order, one append per file.
    for (const auto& [file, text] : pending) {
        if (text.isEmpty())
            continue;
        appendToLog(platform::joinPath(folder_, file), text);
    }
}

void PendingLines::clear() {
    // Gathered lines are discarded without being written.
    pending_.clear();
    bytes_ = 0;
}

} // namespace runlog
