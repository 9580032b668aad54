/*
 * Fills a record of the selected job by reading its numbered files in order, then builds the texts
 * derived from them: folder counts, the schedule line and the summary. loadRecord wraps loadFiles
 * and shares a file counter with it, which loadFiles advances before each read, so an error can
 * name the file that failed. If loading fails before the schedule is read, loadRecord still tries
 * to read it and then rethrows. readChoices has to run after .004 and again after .009, because
 * `choices` is decided from both. summaryText uses the folder rule from job() to show where the
 * copies go.
 */
#include "core/job_record.h"

#include "core/job_files.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/vb.h"

// Assigning a fresh record resets every field to its default value, so the job name and the
// scheduler label are saved first and put back afterwards.
void CurrentJobRecord::clearRecord() {
    const QString name = txtjobbnamn;
    const QString scheduleName = lblschema_jobb;
    *this = CurrentJobRecord{};
    txtjobbnamn = name;
    lblschema_jobb = scheduleName;
}

void CurrentJobRecord::loadRecord(const JobFiles& job, const QDate& today, const QStringList& knownFolders) {
    int file = 0; // the file being read, for loadFailure
    try {
        loadFiles(job, today, file, knownFolders);
    } catch (const platform::RunError& e) {
        loadFailureFile = job.path(file);
        loadFailure = loadFailureFile + QStringLiteral(" [") + QString::number(e.number) +
                      QStringLiteral("] - ") +
                      (e.description.isEmpty() ? platform::errorDescription(e.number) : e.description);
        // Below 6 the schedule has not been read yet. If file is exactly 6, the schedule was the
        // read that failed, so it is not tried again. Any error from this extra read is swallowed,
        // so the error that gets rethrown is always the original one.
        if (file < 6) {
            try {
                loadSchedule(job);
            } catch (const platform::RunError&) {
            }
        }
        // The bare throw rethrows the original RunError, so the caller sees the same number and
        // description that loadFailure records.
        throw;
    }
}

void CurrentJobRecord::loadSchedule(const JobFiles& job) {
    // If readSchedule returns nothing, the day flags and time keep their cleared values and only
    // the text says there is no schedule.
    if (const auto s = job.readSchedule()) {
        chkschemaaktiv = s->active;
        chkschemasync = s->mirror;
        txtschematid = s->time;
        chkschemasync_simulera = s->simulate;
        // Only indexes 1 to 7 are written, and index 0 stays 0.
        for (int i = 1; i <= 7; ++i)
            chkschemadag[i] = s->day(i) ? 1 : 0;
        txtschema = scheduleText();
    } else {
        txtschema = QStringLiteral("Aktiv: NEJ, Spegla: NEJ, Tid: --:--");
    }
}

void CurrentJobRecord::loadLastRun(const JobFiles& job) {
    // "Okänt" stays in place when the file is absent or fails the check below, because the
    // assignment at the end is never reached. summaryText treats it as having no age.
    txtlastrun = QStringLiteral("Okänt");
    // Left empty or cut short (a full disk, a write that an older version left unfinished), it
    // tells nothing of the last run; refusing the job for it would keep it from running for ever.
    try {
        const auto r = job.readLastRun();
        if (!r)
            return;
        // Only the first 10 characters are checked. A value shorter than that, or one not in
        // yyyy-MM-dd form, throws 13 into the catch below instead of reaching loadRecord.
        if (!QDate::fromString(r->when.left(10), QStringLiteral("yyyy-MM-dd")).isValid())
            platform::throwError(13);
        txtlastrun = r->when;
        txtlastrun_Tag = r->kind;
    } catch (const platform::RunError& e) {
        // The error is passed to the job with file number 7, not left to loadRecord's handler.
        job.takenAsAbsent(7, e);
    }
}

void CurrentJobRecord::loadFiles(const JobFiles& job, const QDate& today, int& file,
                                 const QStringList& knownFolders) {
    // The count of empty lines is added to across .000 and .001 through the pointer.
    listmappar = job.readFolders(&emptyFolderLines, knownFolders);
    file = 1;
    combomappar = job.readMainFolders(&emptyFolderLines);
    file = 2;
    txtbackupmapp = job.readBackupFolder();

    file = 3;
    const JobFiles::Filters f = job.readFilters();
    txtpattern = f.types;
    txtexpattern = f.excludedTypes;
    txtexfiler = f.excludedNames;
    txtmappfilter = f.folderFilters;
    txtexmb = f.maxMb;

    file = 4;
    const JobFiles::Options o = job.readOptions();
    lblmappuppdatering = o.rescan;
    txtsynkroniseraej = o.preventMirror;
    txtsökvägtyp = o.pathType;
    txtabsolutsökväg_huvudmapp = o.createMainFolder;
    txtignorerasaknadenhet = o.ignoreMissingDrive;
    // Called here so `choices` reflects the options even when .009 is absent. It is called again
    // once .009 has been read.
    readChoices();

    file = 5;
    listexmappar = job.readExcluded();
    file = 6;
    loadSchedule(job);

    file = 7;
    loadLastRun(job);

    file = 8;
    if (const auto p = job.readPrograms()) {
        txtprogramstopp = p->stop;
        txtprogramstart = p->start;
    }
    file = 9;
    if (const auto v = job.readVersioning()) {
        txtversionshantering = v->on;
        txtversionpattern = v->types;
        txtversion_mb = v->maxMb;
        txtversionmax = v->maxVersions;
        txtversionmapp = v->folder;
        readChoices();
    }

    // For example, three main folders give "3 st".
    lblhuvudmappar = QString::number(combomappar.size()) + QStringLiteral(" st");
    lblallamappar = QString::number(listmappar.size()) + QStringLiteral(" st");
    lblexmappar =
        platform::countText(listexmappar.size(), QStringLiteral("exkluderad"), QStringLiteral("exkluderade"));
    // The summary refuses a path type that is no number (.004); the last-run date was read whole.
    file = 4;
    txtsammanställning = summaryText(today);
}

void CurrentJobRecord::readChoices() {
    choices = JobFiles::choices(
        {lblmappuppdatering, txtsynkroniseraej, txtsökvägtyp, txtabsolutsökväg_huvudmapp,
         txtignorerasaknadenhet},
        {txtversionshantering, txtversionpattern, txtversion_mb, txtversionmax, txtversionmapp});
}

// Builds the rule object from the record's folders and `choices`, not from the option texts.
JobFiles::Job CurrentJobRecord::job(const QString& group) const {
    return JobFiles::job(group, txtjobbnamn, listmappar, combomappar, txtbackupmapp, choices, txtversionmapp);
}

QString CurrentJobRecord::scheduleText() const {
    // Only the exact value 1 counts as yes. For example, active 1, mirror 0, simulate 0 and time
    // "02:00" give "Aktiv: JA, Spegla: NEJ, Tid: 02:00".
    QString t = chkschemaaktiv == 1 ? QStringLiteral("Aktiv: JA, ") : QStringLiteral("Aktiv: NEJ, ");
    t += chkschemasync == 1 ? QStringLiteral("Spegla: JA, ") : QStringLiteral("Spegla: NEJ, ");
    if (chkschemasync_simulera == 1)
        t += QStringLiteral("simulerad. ");
    return t + QStringLiteral("Tid: ") + txtschematid;
}

QString CurrentJobRecord::summaryText(const QDate& today) const {
    QString age;
    // An empty or unknown last run leaves `age` empty, and the line then reads "Senast körd:
    // (Okänt)".
    if (!txtlastrun.isEmpty() && txtlastrun != QStringLiteral("Okänt")) {
        const QDate d = QDate::fromString(txtlastrun.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            platform::throwError(13);
        // daysTo counts the days from the run date to `today`.
        age =
            platform::countText(d.daysTo(today), QStringLiteral("dag sedan"), QStringLiteral("dagar sedan"));
    }
    const QString pathWord =
        choices.absolute ? QStringLiteral("Absolut") : QStringLiteral("Relativ (utökad)");
    // This check runs before any text is built, so an unreadable path type throws 13 and no
    // summary is produced.
    if (!JobFiles::pathTypeReadable(txtsökvägtyp))
        platform::throwError(13);
    // Where the run puts the copies, by its own rule.
    const JobFiles::Job rule = job(QString());
    QString source;
    // value(0) gives an empty string when there are no main folders.
    const QString first = combomappar.value(0);
    // An absolute rule that creates the main folder, or one that does not, shows only the first
    // main folder. A relative rule shows one block for each main folder.
    if (rule.absolute && rule.createMainFolder) {
        source = QStringLiteral("Backup från:") + first + QStringLiteral("\nBackup till:    ") +
                 platform::withoutTrailingSeparator(rule.targetRoot(first));
    } else if (rule.absolute) {
        source = QStringLiteral("Backup från: ") + first + QStringLiteral("\nBackup till:    ") +
                 rule.targetRoot(first);
    } else {
        QStringList blocks;
        for (const QString& m : combomappar)
            blocks << QStringLiteral("Backup från: ") + m + QStringLiteral("\nBackup till:    ") +
                          platform::withoutTrailingSeparator(rule.targetRoot(m));
        source = blocks.join(QLatin1Char('\n'));
    }

    QString count = QStringLiteral("Backup från ");
    // With no main folders, or no folders at all, the text just stops after "Backup från ".
    if (combomappar.size() == 1)
        count += QStringLiteral("en huvudmapp, totalt ");
    else if (combomappar.size() >= 2)
        count += QString::number(combomappar.size()) + QStringLiteral(" huvudmappar, totalt ");
    if (listmappar.size() == 1)
        count += QStringLiteral("en mapp");
    else if (listmappar.size() >= 2)
        count += QString::number(listmappar.size()) + QStringLiteral(" mappar");

    QStringList lines;
    lines << QStringLiteral("Backupmapp: ") + txtbackupmapp;
    lines << count;
    lines << QStringLiteral("Backupsökväg: ") + pathWord;
    QString last =
        QStringLiteral("Senast körd: ") + age + QStringLiteral(" (") + txtlastrun + QStringLiteral(")");
    if (!txtlastrun_Tag.isEmpty())
        last += QStringLiteral(" Körning: ") + txtlastrun_Tag;
    lines << last;
    QString types = QStringLiteral("Valda filtyper: ") + txtpattern;
    if (!txtexmb.isEmpty())
        types += QStringLiteral(" (Max filstorlek ") + txtexmb + QStringLiteral(" MB)");
    lines << types;
    if (!txtexpattern.isEmpty())
        lines << QStringLiteral("Exkluderade filtyper: ") + txtexpattern;
    if (!txtexfiler.isEmpty())
        lines << QStringLiteral("Exkluderade filnamn: ") + txtexfiler;
    if (!txtmappfilter.isEmpty())
        lines << QStringLiteral("Mappfilter: ") + txtmappfilter;
    lines << QStringLiteral("Känn av ändringar i mappstrukturen: ") + lblmappuppdatering;
    lines << QStringLiteral("Förhindra spegling: ") + txtsynkroniseraej;
    if (chkschemaaktiv == 1)
        lines << QStringLiteral("Schemaläggning: ") + txtschema;
    if (!txtprogramstopp.isEmpty())
        lines << QStringLiteral("Programstängning: ") + txtprogramstopp;
    if (!txtprogramstart.isEmpty())
        lines << QStringLiteral("Programstart: ") + txtprogramstart;
    QString version = QStringLiteral("Versionshantering: ") + txtversionshantering;
    // Whether details are shown depends on `choices.versioning`, not on the "JA"/"NEJ" text shown
    // just before it.
    if (choices.versioning) {
        version += QStringLiteral(" (") + txtversionmapp + QStringLiteral(")");
        if (!txtversion_mb.isEmpty())
            version += QStringLiteral(" Max filstorlek ") + txtversion_mb + QStringLiteral(" MB.");
        if (!txtversionpattern.isEmpty())
            version += QStringLiteral(" Filtyper: ") + txtversionpattern + QStringLiteral(".");
        if (!txtversionmax.isEmpty())
            version += QStringLiteral(" Max ") + txtversionmax + QStringLiteral(" sparade filversioner.");
    }
    lines << version;
    // The folder block goes last, and it can itself span several lines.
    lines << source;
    return lines.join(QLatin1Char('\n'));
}
