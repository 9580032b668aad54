/*
 * Duplicates a job, copies it to another job group, and exports a group's jobs as text files.
 * duplicateName probes numbered names until one has no file in the job set, and duplicate and
 * copyToGroup both copy a file set with JobFiles::copyWholeTo and then give the target a fresh
 * identity through newIdentity. exportJobs turns each job into a path with exportFilePath and
 * refuses a link or folder there. It then loads the job's record and writes the lines from
 * exportLines. The functions keep no state; callers resolve the export folder with exportFolder
 * first.
 */
#include "mainwindow/job_copy.h"

#include "core/job_files.h"
#include "core/job_record.h"
#include "editor/job_lists.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QDir>

namespace jobcopy {

QString duplicateName(const QString& folder, const QString& job) {
    // At most 99 candidates are tried, from "(2)" to "(100)". For example, if files of "Jobb(2)"
    // exist but none of "Jobb(3)", the result is "Jobb(3)".
    for (int n = 2; n <= 100; ++n) {
        // The duplicate is a job like any other: its name must fit its files, so a long name is cut.
        const QString number = QStringLiteral("(%1)").arg(n);
        // The suffix is ASCII, so its QChar count equals its byte count. For "(12)" the job part
        // is fitted to kLongestNameBytes - 4 bytes.
        const JobFiles candidate(
            folder, platform::fitToBytes(job, JobFiles::kLongestNameBytes - int(number.size())) + number);
        bool free = true;
        // Eleven file numbers, 0 to 10, are checked, one more than a duplicate copies. The loop
        // stops at the first file that exists.
        for (int e = 0; e <= 10 && free; ++e)
            free = !platform::fileInfo(candidate.path(e)).exists;
        if (free)
            return candidate.name();
    }
    // Callers treat the empty result as "no name free" and stop.
    return {};
}

namespace {
// A copy is a job of its own: it never carries the original's identity, which names the
// original's backup. When no new one can be written, it gets one at its first run or save.
void newIdentity(const JobFiles& copy) {
    // If writing the new identity fails, any identity file at the copy is removed, so the copy
    // gets one later instead of keeping one it did not get here.
    try {
        copy.writeNewId();
    } catch (const platform::RunError&) {
        if (copy.hasFile(JobFiles::kIdentity))
            platform::removeFile(copy.path(JobFiles::kIdentity));
    }
}
} // namespace

void duplicate(const QString& folder, const QString& job, const QString& newName) {
    // The identity is written only after the files are in place, and always on the copy's
    // JobFiles, never the source's.
    JobFiles(folder, job).copyWholeTo(JobFiles(folder, newName), kDuplicateLast);
    newIdentity(JobFiles(folder, newName));
}

QString sharedBackupText(const QString& job) {
    return QStringLiteral("Kopian har samma backupmapp som jobbet ''") + job +
           QStringLiteral("'' tills du ger den en egen. Ändra kopians backupmapp innan du kör den.");
}

void copyToGroup(const QString& fromFolder, const QString& toFolder, const QString& job) {
    // A missing target folder raises the error before any file is copied.
    if (!platform::folderExists(toFolder))
        platform::throwError(76);
    // The job keeps its name in the target group, and more file numbers are carried than by a
    // duplicate.
    JobFiles(fromFolder, job).copyWholeTo(JobFiles(toFolder, job), kGroupCopyLast);
    newIdentity(JobFiles(toFolder, job));
}

QString exportFilePath(const QString& exportFolder, const QString& job) {
    // This is checked first, so a name with path parts never reaches joinPath.
    if (!joblists::isSingleFileName(job))
        platform::throwError(52);
    const QString head = QStringLiteral("_export_");
    const QString tail = QStringLiteral(".txt");
    // The file is written whole, through a temporary of its name and 7 bytes; a long name is cut.
    const int room = platform::kLongestFileName - 7 - int(head.size() + tail.size());
    return platform::joinPath(exportFolder, head + platform::fitToBytes(job, room) + tail);
}

QStringList exportLines(const QString& job, const CurrentJobRecord& r) {
    QStringList l;
    // The job's name is the first line, in upper case. Each multi-valued field gets one line per
    // entry, in the record's order.
    l << job.toUpper();
    for (const QString& f : r.combomappar)
        l << QStringLiteral("Huduvmapp: ") + f;
    l << QStringLiteral("Backupmapp: ") + r.txtbackupmapp;
    l << QStringLiteral("Valda filtyper: ") + r.txtpattern;
    l << QStringLiteral("Exkluderade filtyper: ") + r.txtexpattern;
    l << QStringLiteral("Exkluderade filnamn: ") + r.txtexfiler;
    l << QStringLiteral("Exkluderade mappnamn: ") + r.txtmappfilter;
    l << QStringLiteral("Storleksbegränsning MB: ") + r.txtexmb;
    l << QStringLiteral("Uppdatera mappstruktur: ") + r.lblmappuppdatering;
    l << QStringLiteral("Förhindra spegling: ") + r.txtsynkroniseraej;
    l << QStringLiteral("Sökvägtyp: ") + r.txtsökvägtyp;
    l << QStringLiteral("Skapa huvudmapp på målet: ") + r.txtabsolutsökväg_huvudmapp;
    for (const QString& f : r.listexmappar)
        l << QStringLiteral("Exkluderad mapp: ") + f;
    l << QStringLiteral("Schemaläggning aktiv: ") + QString::number(r.chkschemaaktiv);
    l << QStringLiteral("   Spegla schemakörning: ") + QString::number(r.chkschemasync);
    l << QStringLiteral("   Simulerad speglad schemakörning: ") + QString::number(r.chkschemasync_simulera);
    l << QStringLiteral("   Schemalagd tid: ") + r.txtschematid;
    // Days are read from indices 1 to 7, so index 0 of chkschemadag is never exported.
    for (int d = 1; d <= 7; ++d)
        l << QStringLiteral("   Schemalagda dagar: ") + QString::number(r.chkschemadag[d]);
    l << QStringLiteral("Programstopp: ") + r.txtprogramstopp;
    l << QStringLiteral("Programstart: ") + r.txtprogramstart;
    l << QStringLiteral("Versionshantering: ") + r.txtversionshantering;
    l << QStringLiteral("   Valda filtyper: ") + r.txtversionpattern;
    l << QStringLiteral("   Storleksbegränsning MB: ") + r.txtversion_mb;
    l << QStringLiteral("   Max antal filversioner: ") + r.txtversionmax;
    l << QStringLiteral("   Mapp för filversioner: ") + r.txtversionmapp;
    // A blank line separates the settings from the job's folder list, which is appended unchanged.
    l << QString();
    l << QStringLiteral("Mappar som ingår i jobbet:");
    l << r.listmappar;
    return l;
}

QString exportFolder(const QString& typed, const QString& programFolder) {
    // Surrounding spaces are dropped, and an empty entry means the program folder. For example,
    // "export" with program folder "/opt/t" becomes "/opt/t/export", and "/data/ut/" becomes
    // "/data/ut".
    QString f = typed.trimmed();
    if (f.isEmpty())
        f = programFolder;
    else if (QDir::isRelativePath(f))
        f = platform::joinPath(programFolder, f);
    return platform::withoutTrailingSeparator(f);
}

void exportJobs(const QString& groupFolder, const QStringList& jobs, const QString& exportFolder,
                const QDate& today) {
    for (const QString& job : jobs) {
        const QString file = exportFilePath(exportFolder, job);
        // Writing goes through a link to wherever it points; only plain files are replaced.
        const platform::FileInfo existing = platform::fileInfo(file);
        if (existing.isLink || existing.isDir)
            platform::throwError(75);
        // Each job gets a fresh record, so no value carries over from the previous job. The name
        // is set before loadRecord.
        CurrentJobRecord r;
        r.txtjobbnamn = job;
        r.loadRecord(JobFiles(groupFolder, job), today);
        platform::writeLines(file, exportLines(job, r));
    }
}

} // namespace jobcopy
