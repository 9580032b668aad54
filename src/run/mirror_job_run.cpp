// The mirroring of one job: which of its main folders' copies are mirrored, a pass over each, and
// what is said of the mirror as a whole.
#include "run/mirror.h"

#include "core/module1.h"
#include "core/program.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/vb.h"

#include <algorithm>

using platform::OwnTree;
using Step = platform::OwnTree::Step;

void Mirror::resetRun() {
    raderade_mappar = raderade_mappfiler = raderade_enstaka_filer = 0;
    mb_raderat = 0;
    ej_speglat_jobb = false;
    raderade_filer_jobb = 0;
    fel_i_jobbet = false;
    leftovers.clear();
    verdicts.clear();
    missingFolders_.clear();
    leftOut_.clear();
}

bool Mirror::toTrash(const OwnTree& tree, const QString& path) {
    // Only what lies whole on the backup folder's own mount goes: a drive or bind mount inside it
    // would go along with it. A link goes as a link, whether it leads anywhere or not: the trash
    // takes no link to nothing.
    switch (tree.trashWhole(
        path, [this](const QString& mount) { nameOtherMount(mount); }, true)) {
    case Step::Ok:
        return true;
    case Step::Failed:
        platform::throwErrno(EIO);
    default:
        return false;
    }
}

void Mirror::reportError(const QString& text) {
    if (defer_) {
        defer_([this, text] { reportError(text); });
        return;
    }
    view_->windowLog(QStringLiteral(" FEL! ") + text);
    Module1::logga_meddelande(-1, 0, QStringLiteral("FEL! ") + text, QStringLiteral("Spegling"));
    view_->runLog(QStringLiteral("FEL: ") + text);
    view_->countError();
    fel_i_jobbet = true;
}

void Mirror::nameOtherMount(const QString& path) {
    if (defer_) {
        defer_([this, path] { nameOtherMount(path); });
        return;
    }
    const QString text = platform::otherMountText(path);
    if (namedMounts.contains(text))
        return;
    namedMounts.insert(text);
    reportError(text);
}

void Mirror::sync_förbered(const MirrorJob& job, bool mirror, bool simulate, bool toTrash) {
    releasedMountRoots.clear();
    verdicts.clear();
    // A verdict on the job as a whole is each main folder's.
    auto forEveryMain = [&](const MirrorVerdict& whole) {
        for (const QString& main : job.job.mainFolders)
            verdicts.emplace_back(whole.kind, main,
                                  platform::withoutTrailingSeparator(job.job.targetRoot(main)), whole.folder);
    };
    if (const MirrorVerdict whole = judge(Question(job)); !whole.mirrored()) {
        ej_speglat_jobb = true;
        forEveryMain(whole);
        return;
    }
    if (!mirror)
        return;
    SystemLog& log = program().systemLog();
    view_->windowLog(QStringLiteral(" Startar spegling"));
    log.append(QStringLiteral("Startar spegling"));
    view_->setSchedulerStatus(QStringLiteral("Startar spegling"));
    if (simulate) {
        view_->appendToWindowLog(QStringLiteral(" (simulerad)"));
        log.appendRaw(QStringLiteral(" (simulerad)"));
    }
    raderade_filer_jobb = 0;
    const OwnTree tree(job.job.backupFolder, job.approved);
    if (const MirrorVerdict whole = judge(Question(job, &tree)); !whole.mirrored()) {
        say(whole);
        forEveryMain(whole);
    } else {
        // The job's own folders are known by what they are, however their text is written.
        keptIds_.clear();
        heldIds_.clear();
        versionPlaced_.reset();
        const QString version = job.job.versionFolder.trimmed();
        if (version.startsWith('/')) {
            keptIds_.push_back(platform::folderId(version));
            versionPlaced_ = platform::placeFolder(version);
        }
        for (const QString& main : job.job.mainFolders)
            if (main.trimmed().startsWith('/'))
                keptIds_.push_back(platform::folderId(main.trimmed()));
        keptIds_.erase(std::remove(keptIds_.begin(), keptIds_.end(), platform::FolderId{}), keptIds_.end());

        const int n = int(job.job.mainFolders.size());
        for (int i = 0; i < n; ++i) {
            const QString main = job.job.mainFolders.at(i);
            MirrorVerdict v = judge(Question(job, &tree, main, simulate));
            if (v.kind != MirrorVerdict::Kind::Refused) {
                view_->setMainFolderCaption(
                    QStringLiteral("Huvudmapp %1 av %2: %3").arg(i + 1).arg(n).arg(main));
                for (const MirrorVerdict& held : v.below)
                    say(held);
                if (v.mirrored()) {
                    labelFolders_ = labelFiles_ = 0;
                    view_->setDeletedCounts(0, 0, QString());
                    MirrorVerdict onPlan = sync(job, tree, main, job.job.targetRoot(main), simulate, toTrash);
                    if (onPlan.mirrored())
                        v.releasesHold = onPlan.releasesHold;
                    else
                        v = std::move(onPlan);
                } else {
                    say(v);
                }
            }
            verdicts.push_back(std::move(v));
        }
    }
    missingFolders_.clear();
    const QString end = QStringLiteral(" (") + platform::fileCount(raderade_filer_jobb) +
                        (simulate ? QStringLiteral(" kan raderas)") : QStringLiteral(" raderades)"));
    view_->windowLog(QStringLiteral(" Spegling avslutad"));
    log.append(QStringLiteral("Spegling avslutad"));
    view_->appendToWindowLog(end);
    log.appendRaw(end);
}
