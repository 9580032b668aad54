// What a mirror may delete in a main folder's target root, and why not: decided here, from the looks
// of the guards (the job, the run's check, the source, the backup and its record, the bound), and
// said here in the words of each kind.
#include "run/mirror.h"

#include "core/module1.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/presence.h"
#include "run/backup_record.h"
#include "run/mirror_pass.h"

using platform::OwnTree;
using Kind = MirrorVerdict::Kind;
using Step = platform::OwnTree::Step;

namespace {
// What an unattended run that held a mirror says the owner can do about it.
QString wayOut() {
    return QStringLiteral(
        "Så släpper du fram speglingen: kör jobbet en gång för hand med Spegla ikryssat och "
        "svara Ja på frågan om att radera. Till dess raderas inget i den här backupen.");
}
} // namespace

MirrorVerdict Mirror::judge(const Question& q) {
    const JobFiles::Job& job = q.job.job;
    MirrorVerdict v;
    v.main = q.main;
    auto is = [&v](Kind kind, const QString& folder = QString()) {
        v.kind = kind;
        v.folder = folder;
        return v;
    };
    // The job as a whole.
    if (job.preventMirror)
        return is(Kind::NotMirrored);
    if (!q.tree)
        return v;
    const OwnTree& tree = *q.tree;
    // The backup folder is opened once, and must still be the folder the check approved when the
    // run started: one replaced meanwhile (by a link to the home folder) is not touched.
    if (!tree.isOpen() && tree.openError() == ESTALE)
        return is(Kind::NotApproved, platform::withoutTrailingSeparator(job.backupFolder));
    if (q.main.isEmpty())
        return v;
    const QString root = job.targetRoot(q.main);
    v.at = platform::withoutTrailingSeparator(root);

    if (q.plan) {
        Pass& pass = *q.plan;
        const bool held = q.job.heldRoots.contains(v.at);
        if (pass.plannedFiles + pass.plannedFolders == 0) {
            // The source holds again what the backup holds: nothing is left to agree to.
            v.releasesHold = held && !pass.planFailed;
        } else if (q.agreed) {
            v.releasesHold = held;
        } else if (overBound(pass, v.counts)) {
            return is(Kind::OverBound);
        } else if (held) {
            // The run it held copied the new files: the plan is within the bound by count alone.
            return is(Kind::HeldBefore);
        }
        // The record is looked at once more, as the plan is about to be acted on.
        if (pass.deletes() && !backuprecord::names(tree, v.at, job.id))
            return is(Kind::NoLongerTheJobs);
        return v;
    }

    if (q.job.refusedMains.contains(q.main))
        return is(Kind::Refused);
    OwnTree::Folder rootFolder;
    QString stoppedAt;
    Step step = Step::Missing;
    if (tree.isOpen())
        step = tree.open(root, rootFolder, nullptr, &stoppedAt);
    else if (tree.openError() != ENOENT)
        step = Step::Failed;
    if (step == Step::OtherMount)
        return is(Kind::OtherMount, stoppedAt);
    // No copy, or a link where the copy should be (it leads out of the backup): not entered.
    if (step != Step::Ok && step != Step::Failed)
        return is(Kind::NoCopy);
    // A copy inside the version folder holds versions, which mirroring never touches.
    if (versionPlaced_ && platform::isSameOrInside(platform::placeFolder(root), *versionPlaced_))
        return is(Kind::InVersionFolder);

    // A main folder on a disk that is not there is reported by the copy pass, as the disk.
    if (!platform::volumePresent(q.main))
        return is(Kind::DiskMissing);
    const platform::Presence source = platform::presence(q.main);
    if (source == platform::Presence::Absent)
        return is(Kind::SourceMissing);
    // A source that cannot be read is not a source that is gone.
    if (source == platform::Presence::Unknown)
        return is(Kind::SourceUnreadable);
    // A folder the copy pass cannot find makes everything below the main folder uncertain.
    for (const QString& missing : std::as_const(missingFolders_))
        if (platform::isSameOrBelow(missing, q.main))
            return is(Kind::FoldersMissing);
    // A source that emptied at once is far more often a failure than the user's wish; a stray
    // hidden file on a bare mount point does not make it less so.
    bool empty = false;
    try {
        empty = nearlyEmptyFolder(q.main);
    } catch (const platform::RunError&) {
        return is(Kind::SourceUnreadable);
    }
    if (empty && holdsDeletableFile(tree, root))
        return is(Kind::SourceEmptied);

    // Only a target root that is this job's backup is mirrored: its record names the job, looked
    // at now through the opened backup folder (a simulation takes what the run's check adopted).
    // Another disk, another job's backup or a folder not clearly the job's was refused by that
    // check; any other is named here and not copied into either.
    if (!backuprecord::names(tree, v.at, job.id) && !(q.simulate && q.job.ownRoots.contains(v.at)))
        return is(q.job.ownRoots.contains(v.at) ? Kind::NoLongerTheJobs : Kind::NotTheJobs);

    // The folders the run left out, and their backups below the root, are not touched.
    const QString m = platform::withoutTrailingSeparator(q.main);
    for (const QString& folder : std::as_const(leftOut_)) {
        if (m == folder || m.startsWith(folder + QLatin1Char('/')))
            return is(Kind::LeftOut, folder);
        if (!folder.startsWith(m + QLatin1Char('/')))
            continue;
        OwnTree::Folder kept;
        if (const QString target = backupOf(tree, q.job, folder, kept); !target.isEmpty()) {
            keepHeld(kept.id());
            v.below.emplace_back(Kind::LeftOut, q.main, target, folder);
        }
    }
    // The backup of a disk root at the job's last run that is not mounted now is kept while it
    // holds what a mirror could delete; one that holds nothing is no longer worth remembering.
    for (const QString& folder : q.job.mountRoots) {
        if (!platform::isSameOrBelow(folder, q.main) || platform::isMountRoot(folder))
            continue;
        OwnTree::Folder kept;
        const QString target = backupOf(tree, q.job, folder, kept);
        if (target.isEmpty())
            continue;
        if (!holdsDeletableFile(tree, target)) {
            releasedMountRoots << folder;
            continue;
        }
        if (target == v.at)
            return is(Kind::UnmountedRoot, folder);
        keepHeld(kept.id());
        v.below.emplace_back(Kind::UnmountedRoot, q.main, target, folder);
    }
    return v;
}

void Mirror::say(const MirrorVerdict& v) {
    // A main folder held: why, and that nothing was deleted in its backup.
    auto held = [&](const QString& reason) {
        reportError(QStringLiteral("Huvudmappen speglades inte, eftersom ") + reason + QStringLiteral(": ") +
                    v.main);
        view_->runLog(QStringLiteral("Inget raderades i: ") + v.at);
    };
    // A folder held for its source, which may be a disk not mounted there.
    auto missing = [&](const QString& why) {
        reportError(QStringLiteral("Mappen saknas eller är inte ansluten (") + why +
                    QStringLiteral(") och speglades inte: ") + v.folder);
        view_->runLog(QStringLiteral("Inget raderades i: ") + v.at);
    };
    switch (v.kind) {
    case Kind::Mirror:
    case Kind::NotMirrored:
    case Kind::Refused:
    case Kind::NoCopy:
    case Kind::InVersionFolder:
    case Kind::DiskMissing: // the copy pass names the disk
    case Kind::LeftOut:     // the run named it
        return;
    case Kind::NotApproved:
        reportError(QStringLiteral("Backupmappen är inte längre samma mapp som när körningen startade och "
                                   "speglades inte: ") +
                    v.folder);
        return;
    case Kind::OtherMount:
        nameOtherMount(v.folder);
        return;
    case Kind::SourceMissing:
        view_->windowLog(QStringLiteral(" FEL: Mappen finns inte på den här datorn och kan inte speglas (") +
                         v.main + QStringLiteral(")"));
        Module1::logga_meddelande(
            -1, 0, QStringLiteral("FEL! Mappen finns inte på den här datorn och kan inte speglas. ") + v.main,
            QStringLiteral("Spegling"));
        return;
    case Kind::SourceUnreadable:
        held(QStringLiteral("den inte kunde läsas"));
        return;
    case Kind::FoldersMissing:
        held(QStringLiteral("mappar i den saknas"));
        return;
    case Kind::SourceEmptied:
        held(QStringLiteral("den är tom men dess backup innehåller filer"));
        return;
    case Kind::FolderEmptied:
        missing(QStringLiteral("den är tom men dess backup innehåller filer"));
        return;
    case Kind::NotTheJobs:
        held(QStringLiteral("dess backup inte är märkt som jobbets"));
        return;
    case Kind::NoLongerTheJobs:
        held(QStringLiteral("dess backup inte längre är märkt som jobbets"));
        return;
    case Kind::UnmountedRoot:
        missing(QStringLiteral("den var en egen enhet vid jobbets förra körning"));
        return;
    case Kind::OverBound:
        held(QStringLiteral("speglingen skulle ha raderat ") + v.counts +
             QStringLiteral(" i dess backup, mer än hälften"));
        view_->runLog(wayOut());
        return;
    case Kind::HeldBefore:
        held(QStringLiteral("en tidigare spegling av den hölls tillbaka och inte har godkänts (speglingen "
                            "skulle ha raderat ") +
             v.counts + QStringLiteral(" i dess backup)"));
        view_->runLog(wayOut());
        return;
    }
}

QString Mirror::boundQuestion(const MirrorVerdict& v, const QString& jobName) {
    const QString job = QLatin1Char('"') + jobName + QLatin1Char('"');
    const QString lead =
        v.kind == Kind::OverBound
            ? QStringLiteral("Speglingen av jobbet ") + job + QStringLiteral(" skulle radera ") + v.counts +
                  QStringLiteral(" i backupen\r\n") + v.at +
                  QStringLiteral("\r\n\r\nSå mycket raderas sällan med avsikt: huvudmappen ") + v.main +
                  QStringLiteral(" kan vara en annan disk, en tom disk eller en disk som inte är ansluten.")
            : QStringLiteral("Speglingen av jobbet ") + job +
                  QStringLiteral(" hölls tillbaka vid en tidigare körning och skulle nu radera ") + v.counts +
                  QStringLiteral(" i backupen\r\n") + v.at + QStringLiteral("\r\n\r\nHuvudmappen är ") +
                  v.main + QLatin1Char('.');
    return lead + QStringLiteral("\r\n\r\nJa: filerna raderas ur backupen.\r\nNej: inget raderas i "
                                 "backupen; filerna kopieras ändå, och speglingen väntar tills du svarar Ja "
                                 "vid en körning för hand.");
}
