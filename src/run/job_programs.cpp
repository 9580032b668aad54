/*
 * Closes the programs named in one list before a backup and starts the files named in another list
 * after it. Both lists are strings of entries joined by the separator below, and entries() splits
 * them. A run error stops the rest of that list and goes to the system log, marked as an error,
 * with its number and description.
 */
#include "run/job_programs.h"

#include "core/close_programs.h"
#include "core/program.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/textfile.h"
#include "platform/vb.h"
#include "run/backup_window.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace JobPrograms {

namespace {
// The spaces on both sides belong to the separator, so entries are split only at " ;; " and not at
// a bare ";;".
const QString kSeparator = QStringLiteral(" ;; ");

// The literal is expected to end where the error number follows, so the log line reads as text,
// number, space, description.
void failed(const QString& literal, const platform::RunError& e) {
    program().systemLog().append(literal + QString::number(e.number) + ' ' + e.description);
    program().systemLog().markError();
}

// The line is inserted through a cursor moved to the end of the document: a newline, the current
// time as text, then the text itself.
void windowLog(const QString& text) {
    QPlainTextEdit* box = program().form<frmutförbackup>()->txtloggtext;
    QTextCursor c(box->document());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("\n") + platform::timeText(program().clock.now()) + text);
}
} // namespace

QStringList entries(const QString& list) {
    // The splitter already drops an empty last piece; an empty list holds no entry at all.
    return list.isEmpty() ? QStringList() : platform::Split(list, kSeparator);
}

// An entry counts as a process to end when it contains "exe" in any case, or when it is a single
// non-empty word with no space. For example, "notepad.exe" and "firefox" qualify, while "My
// Notes.txt" does not.
bool endsProcesses(const QString& entry) {
    return entry.toLower().contains(QLatin1String("exe")) || (!entry.isEmpty() && !entry.contains(' '));
}

void stäng_program_före_backup(const QString& list) {
    if (list.isEmpty())
        return;
    try {
        for (const QString& entry : entries(list)) {
            // Every entry first has its windows closed, and only entries that pass endsProcesses
            // also have their process ended.
            Module3::stäng_programfönster(entry);
            // An ".exe" entry also finds the same program under its Linux name.
            if (endsProcesses(entry) && !ModKillApp::KillApp(entry) &&
                entry.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
                ModKillApp::KillApp(entry.chopped(4));
        }
    } catch (const platform::RunError& e) {
        failed(QStringLiteral("FEL! Ett fel uppstod när program skulle stängas före backupkörning. Felkod "),
               e);
    }
}

void starta_program_efter_backup(const QString& list) {
    if (list.isEmpty())
        return;
    try {
        for (const QString& entry : entries(list)) {
            // An empty entry names nothing to start, so it is neither started nor logged.
            if (entry.isEmpty())
                continue;
            // A file that cannot be opened is still logged as started.
            program().dialogs.startProgram(entry);
            // The same line goes to log.txt in the program folder, to the backup window's log
            // (after a space) and to the system log.
            const QString text = QStringLiteral("Startade filen ") + entry;
            platform::appendLines(program().path(QStringLiteral("log.txt")), {text});
            windowLog(' ' + text);
            program().systemLog().append(text);
        }
    } catch (const platform::RunError& e) {
        failed(
            QStringLiteral(
                "FEL! Ett fel uppstod när program eller filer skulle startas efter backupkörning. Felkod "),
            e);
    }
}

} // namespace JobPrograms
