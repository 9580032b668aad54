/*
 * Detects which of a job's source folders are a disk of their own and whether each is still the
 * file system the job remembered, then keeps any that changed out of the run. `SourceDisks::of`
 * gathers the disk folders and their identities now and lists the changed ones.
 * `RunDriver::leaveOutOtherDisks` asks about each changed folder, or leaves it out and drops it
 * and everything below it from the folder list. After a complete run, `toRemember` builds the
 * folder-to-identity map that the job's memory keeps for the next comparison.
 */
#include "run/source_disks.h"

#include "core/job_files.h"
#include "core/main_window_services.h"
#include "core/program.h"
#include "core/run_memory.h"
#include "platform/dialogs.h"
#include "platform/disk_identity.h"
#include "platform/files.h"
#include "platform/own_tree.h"
#include "platform/paths.h"
#include "platform/vb.h"
#include "run/copy_engine.h"
#include "run/mirror.h"
#include "run/run_driver.h"
#include "run/run_status.h"

#include <QSet>
#include <optional>

// Appending "/" to the top keeps siblings apart: "/mnt/database" is not below "/mnt/data", but
// "/mnt/data/x" is. A top of "/" takes no second slash, so every absolute folder lies below it.
bool atOrBelowText(const QString& folder, const QString& top) {
    const QString f = platform::withoutTrailingSeparator(folder);
    const QString t = platform::withoutTrailingSeparator(top);
    return f == t || f.startsWith(t == QLatin1String("/") ? t : t + QLatin1Char('/'));
}

SourceDisks SourceDisks::of(const QStringList& mainFolders, const QStringList& folders,
                            const QMap<QString, QString>& remembered, const QStringList& mountRoots) {
    SourceDisks d;
    // Keeps onDiskNow free of duplicates, since one folder can be found by more than one of the
    // checks below.
    auto add = [&](const QString& f) {
        if (!d.onDiskNow.contains(f))
            d.onDiskNow << f;
    };
    QStringList mains;
    for (const QString& main : mainFolders) {
        const QString m = platform::withoutTrailingSeparator(main);
        // Only absolute main folders are looked at, each once, whatever trailing separator it was
        // written with.
        if (m.startsWith(QLatin1Char('/')) && !mains.contains(m))
            mains << m;
    }
    // A main folder off the system's own disk, or through a link on another disk than the folder
    // it is named in: a few status reads.
    const quint64 system = platform::folderId(QStringLiteral("/")).device;
    for (const QString& m : mains) {
        const quint64 device = platform::folderId(m).device;
        // A device number of 0 is treated as unknown rather than as another disk.
        if (device != 0 && device != system)
            add(m);
    }
    for (const QString& m : platform::foldersOnAnotherDisk(mains))
        add(m);
    // The disks mounted inside a main folder, from the mount table: no status read per folder.
    std::optional<QSet<QString>> listed;
    // The mount table speaks of resolved paths. Each mount is turned back into the job's own
    // spelling: with main "/home/u" resolving to "/data/u", the mount "/data/u/ext" becomes
    // "/home/u/ext".
    for (const QString& m : std::as_const(mains)) {
        const QString resolved = platform::withoutTrailingSeparator(platform::resolvedPath(m));
        for (const QString& mount : platform::mountRootsAtOrBelow(resolved)) {
            const QString folder = m + mount.mid(resolved.size());
            // The set of the job's folders is only built once some mount is found, so most jobs
            // never pay for it.
            if (!listed) {
                listed.emplace();
                for (const QString& f : folders)
                    listed->insert(platform::withoutTrailingSeparator(f));
            }
            // A mount counts only at the main folder itself or at a folder the job's list names.
            if (folder == m || listed->contains(folder))
                add(folder);
        }
    }
    // Every remembered folder is asked as well, so that one call to diskIdentities covers both the
    // disks now and the disks remembered.
    QStringList asked = d.onDiskNow;
    for (auto it = remembered.begin(); it != remembered.end(); ++it)
        if (!asked.contains(it.key()))
            asked << it.key();
    d.now = platform::diskIdentities(asked);
    for (auto it = remembered.begin(); it != remembered.end(); ++it) {
        const QString now = d.now.value(it.key());
        // A list folder may be remembered with or without its trailing slash, so both spellings
        // are tried.
        const bool ofTheJob = mains.contains(it.key()) || folders.contains(it.key()) ||
                              folders.contains(it.key() + QLatin1Char('/'));
        // Skipped: folders the job no longer has, folders absent now, memories that hold no disk,
        // and disks that are still the same one.
        if (!ofTheJob || now.isEmpty() || !platform::rememberedDisk(it.value()) ||
            platform::sameDisk(it.value(), now))
            continue;
        // A disk not mounted leaves its bare mount point: the mirror keeps that backup and says so.
        if (mountRoots.contains(it.key()) && !platform::isMountRoot(it.key()))
            continue;
        d.changed << it.key();
    }
    return d;
}

QMap<QString, QString> SourceDisks::toRemember(const QMap<QString, QString>& remembered,
                                               const QStringList& leftOut, const QStringList& folders,
                                               const QStringList& mainFolders) const {
    QMap<QString, QString> out;
    // The disk folders now are written with their current identity, except those left out.
    for (const QString& f : onDiskNow)
        if (platform::rememberedDisk(now.value(f)) && !leftOut.contains(f))
            out.insert(f, now.value(f));
    // Which of the few remembered folders the job still has: its many folders are not copied.
    QSet<QString> job;
    // Only the remembered keys are sought in the job's lists, so the possibly long folder list is
    // never copied.
    for (const QStringList* list : {&folders, &mainFolders})
        for (const QString& f : *list)
            if (const QString bare = platform::withoutTrailingSeparator(f); remembered.contains(bare))
                job.insert(bare);
    for (auto it = remembered.begin(); it != remembered.end(); ++it) {
        // Remembered folders that the job has dropped are forgotten, and so are entries whose
        // value is no disk.
        if (out.contains(it.key()) || !job.contains(it.key()) || !platform::rememberedDisk(it.value()))
            continue;
        // Left out, or not a disk of its own now (not there, not mounted): the disk it was is kept.
        if (leftOut.contains(it.key()) || !changed.contains(it.key()))
            out.insert(it.key(), it.value());
    }
    return out;
}

void RunDriver::leaveOutOtherDisks() {
    leftOutDisks_.clear();
    // The memory is read per job name, so each job compares against its own last complete run.
    const JobFiles files(program().jobbgruppmapp, mainWindow().currentJobName());
    const RunMemory memory = RunMemory::read(files);
    const QString memoryName = files.name();
    disks_ = SourceDisks::of(job_.combomappar, job_.listmappar, memory.disks, memory.mountRoots);
    rememberedDisks_ = memory.disks;
    // The default answer is No, and unattended runs never ask, so an unseen swap always leaves the
    // folder out.
    for (const QString& folder : std::as_const(disks_.changed)) {
        // By hand, the person who swapped the disk may say it is meant to be the job's now; Enter
        // keeps the backup as it is.
        if (plan().kind == RunKind::ByHand && !program().dialogs.unattended() &&
            program().dialogs.msgBox(otherDiskQuestion(folder, memoryName), platform::MsgButtons::YesNo,
                                     platform::MsgIcon::Exclamation, {},
                                     platform::Answer::No) == platform::Answer::Yes)
            continue;
        leftOutDisks_ << folder;
        const QString text = QStringLiteral("Mappen saknas eller är en annan disk än förra gången jobbet "
                                            "kördes, och den säkerhetskopierades inte: ") +
                             folder;
        // The error, the refusal and the way out are recorded for each folder left out, so several
        // swapped disks each get named.
        sayError(text);
        jobRefusals_ << text;
        sayWayOut(
            QStringLiteral("Har disken bytts ut med avsikt: kör jobbet en gång för hand och svara Ja på "
                           "frågan om disken. Är det fel disk: anslut jobbets egen disk vid ") +
            folder + QLatin1Char('.'));
    }
    // Set before the early return, so an empty list also clears what the status holds.
    mi_.setLeftOut(leftOutDisks_);
    if (leftOutDisks_.isEmpty())
        return;
    QStringList kept;
    // Iterates a copy, because e_.List2 is replaced right after.
    for (const QString& f : QStringList(e_.List2))
        if (std::none_of(leftOutDisks_.begin(), leftOutDisks_.end(),
                         [&](const QString& out) { return atOrBelowText(f, out); }))
            kept << f;
    e_.List2 = kept;
    view_.showJobFolders();
    setFoldersLeft();
}

QMap<QString, QString> RunDriver::disksToRemember() const {
    return disks_.toRemember(rememberedDisks_, leftOutDisks_, job_.listmappar, job_.combomappar);
}

QString RunDriver::otherDiskQuestion(const QString& folder, const QString& jobName) const {
    // What is at stake: the copies its backup holds now.
    const QString backup =
        platform::withoutTrailingSeparator(job_.job(program().jobbgruppmapp).targetOf(folder));
    const platform::OwnTree tree(job_.txtbackupmapp);
    // When the backup tree cannot be opened, the question reports 0 copies rather than failing.
    const long copies = tree.isOpen() ? Mirror::backupFiles(tree, backup) : 0;
    return QStringLiteral("Mappen\r\n") + folder +
           QStringLiteral("\r\när en annan disk än förra gången jobbet \"") + jobName +
           QStringLiteral("\" kördes. Dess backup\r\n") + backup + QStringLiteral("\r\ninnehåller ") +
           platform::fileCount(copies) +
           QStringLiteral(
               ".\r\n\r\nJa: disken har bytts ut med avsikt och säkerhetskopieras i stället för den förra; "
               "en spegling kan då radera de filer i backupen som inte finns på disken.\r\n"
               "Nej: mappen hoppas över i den här körningen och dess backup lämnas orörd.");
}

QString RunDriver::jobRefusal() const {
    // The job counts as refused only when every main folder is either at or below a left-out disk
    // or refused; one backed-up main folder returns an empty text.
    if (jobRefusals_.isEmpty())
        return {};
    for (const QString& main : job_.combomappar) {
        const bool leftOut = std::any_of(leftOutDisks_.begin(), leftOutDisks_.end(),
                                         [&](const QString& out) { return atOrBelowText(main, out); });
        if (!leftOut && !e_.refusedMains.contains(main))
            return {}; // this one is backed up
    }
    return jobRefusals_.first();
}

bool RunDriver::nothingBackedUp() const {
    // Zero jobs taken yields false, so an empty run is not reported as nothing backed up.
    return jobsTaken_ > 0 && refusedRuns_.size() == jobsTaken_;
}

void RunDriver::sayWayOut(const QString& text) {
    // A failing log write is swallowed, so an advice line never stops the run.
    try {
        appendLog({text});
    } catch (const platform::RunError&) {
        // The FEL line before it was said wherever it could be.
    }
}
