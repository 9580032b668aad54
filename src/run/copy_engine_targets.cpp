// The target folder a folder's files are copied into: opened through the backup folder's handles
// at the first write, cleared of what killed copies left there, and whether its disk takes two
// spellings of a name for one.
#include "run/copy_engine.h"

#include "core/program.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <QFile>
#include <algorithm>

bool isLeftoverCopyName(const QString& name) {
    return platform::isCopyTemporaryName(name);
}

void BackupEngine::removeLeftoverCopies(const QString& targetFolder, const platform::FolderLookup& targets,
                                        const std::vector<platform::FileEntry>& sources) {
    // A file of that name still among the source's files (a link) is the user's own, copied here
    // like any other.
    platform::removeLeftoverTemporaries(
        targetFolder, targets.temporaryCandidates(),
        [&](const QString& name) {
            return std::any_of(sources.begin(), sources.end(),
                               [&](const platform::FileEntry& f) { return f.name == name; });
        },
        isLeftoverCopyName, targetFd());
}

std::shared_ptr<const platform::OwnTree::Folder> BackupEngine::openTargetFolder(const FolderPair& pair) {
    platform::RunError e;
    if (auto folder = targetFolders_.open(program().job().txtbackupmapp, pair.target(), true, e))
        return folder;
    // The copies before come first, in the files' order.
    bookCopies(0);
    if (e.number == platform::kOtherMount)
        otherMountFound(e.description);
    else
        reportUnreadable(e, pair.source(), pair.target());
    return nullptr;
}

bool BackupEngine::foldsCase(const QString& targetFolder) {
    if (platform::foldsCaseByStandIn(targetFolder))
        return true;
    if (!rootFoldsCase_) {
        const QString root = platform::withoutTrailingSeparator(program().job().txtbackupmapp);
        const platform::OwnTree tree(root);
        platform::OwnTree::Folder folder;
        rootFoldsCase_ = tree.open(root, folder) == platform::OwnTree::Step::Ok && tree.foldsCase(folder);
    }
    return *rootFoldsCase_;
}

namespace {
// The twin whose copy the backup folder `target` (its name there `onDisk`) holds: the one spelled
// as the disk spells it, else the one most of whose files are there by name and size (a folder
// renamed in letter case beside a new twin), else the first listed.
size_t firstTwin(const std::vector<FolderPair>& twins, const QString& target, const QString& onDisk) {
    size_t best = 0;
    for (size_t i = 0; i < twins.size(); ++i)
        if (platform::lastPiece(platform::withoutTrailingSeparator(twins[i].source())) == onDisk)
            return i;
    const platform::FolderLookup there(target);
    qsizetype bestScore = 0;
    for (size_t i = 0; i < twins.size(); ++i) {
        const QString source = twins[i].source();
        qsizetype score = 0;
        try {
            for (const QString& name : platform::listFileNames(source)) {
                platform::FileEntry t;
                score += there.find(name, t) && platform::fileInfo(source + name).size == t.size ? 1 : 0;
            }
        } catch (const platform::RunError&) {
        }
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}
} // namespace

void BackupEngine::findTwinFolders() {
    twinFolders_.emplace();
    // A simulation writes nothing, not even the probe that tells a disk's way with letter case.
    const QString backup = program().job().txtbackupmapp;
    if (List3.empty() || !(progress_.simulated() ? platform::foldsCase(backup, false) : foldsCase(backup)))
        return;
    QHash<QString, std::vector<size_t>> byFolded;
    for (size_t k = 0; k < List3.size(); ++k)
        if (!List3[k].filtered)
            byFolded[platform::withoutTrailingSeparator(List3[k].source()).toCaseFolded()].push_back(k);
    std::vector<std::pair<QString, std::vector<size_t>>> groups;
    for (auto it = byFolded.begin(); it != byFolded.end(); ++it)
        if (it->size() > 1)
            groups.emplace_back(it.key(), std::move(*it));
    // The shallowest first: a twin below a twin left out goes with it.
    std::sort(groups.begin(), groups.end(),
              [](const auto& a, const auto& b) { return a.first.count('/') < b.first.count('/'); });
    for (const auto& [folded, members] : groups) {
        std::vector<FolderPair> twins;
        for (size_t k : members) {
            FolderPair pair = List3[k].withPaths();
            const QString source = platform::withoutTrailingSeparator(pair.source());
            if (std::none_of(twinFolders_->keyBegin(), twinFolders_->keyEnd(),
                             [&](const QString& out) { return platform::isSameOrBelow(source, out); }))
                twins.push_back(std::move(pair));
        }
        if (twins.size() < 2)
            continue;
        const QString target = platform::withoutTrailingSeparator(twins.front().target());
        const QString name = platform::lastPiece(target);
        const platform::FolderLookup parent(platform::parentPath(target));
        bool isFolder = false;
        QString onDisk = parent.presenceOf(QFile::encodeName(name), isFolder) == platform::Presence::Present
                             ? name
                             : parent.otherSpelling(name);
        const size_t first = firstTwin(twins, target, onDisk);
        if (onDisk.isEmpty())
            onDisk = platform::lastPiece(platform::withoutTrailingSeparator(twins[first].source()));
        for (size_t i = 0; i < twins.size(); ++i)
            if (i != first)
                twinFolders_->insert(platform::withoutTrailingSeparator(twins[i].source()), onDisk);
    }
}

bool BackupEngine::leftOutAsTwin(const FolderPair& pair) {
    if (!twinFolders_)
        findTwinFolders();
    if (twinFolders_->isEmpty())
        return false;
    const QString source = platform::withoutTrailingSeparator(pair.source());
    const auto twin = twinFolders_->constFind(source);
    if (twin == twinFolders_->cend())
        return std::any_of(twinFolders_->keyBegin(), twinFolders_->keyEnd(),
                           [&](const QString& out) { return platform::isSameOrBelow(source, out); });
    // Like two files alike but for letter case: the one there stays, this one is not copied.
    ++misslyckade_totalt;
    countError();
    const QString taken =
        platform::joinPath(platform::parentPath(platform::withoutTrailingSeparator(pair.target())), *twin);
    logLine(QStringLiteral("log_err.txt"), QString());
    logLine(QStringLiteral("log_err.txt"),
            QStringLiteral("FEL: backupdisken skiljer inte på stora och små bokstäver: mappen ") +
                platform::lastPiece(source) + QStringLiteral(" kopierades inte, eftersom mappen ") + *twin +
                QStringLiteral(" har samma namn där. (Jobb: ") + progress_.jobName() + ')');
    logLine(QStringLiteral("log_err.txt"), QStringLiteral("Från: ") + source);
    logLine(QStringLiteral("log_err.txt"), QStringLiteral("Till: ") + taken);
    progress_.windowLog(QStringLiteral(" FEL: samma namn på backupdisken som ") + taken +
                        QStringLiteral(": ") + source);
    systemLog(QStringLiteral("FEL! Samma namn på backupdisken som ") + taken + QStringLiteral(": ") + source,
              true);
    return true;
}

bool BackupEngine::writableTarget() {
    // A copy booked meanwhile writes into its own folder, already open.
    if (booking_ || !copyPair_)
        return targetFolder_ != nullptr;
    if (targetFailed_)
        return false;
    if (targetUnopened_) {
        targetUnopened_ = false;
        targetFolder_ = openTargetFolder(*copyPair_);
        if (!targetFolder_) {
            targetFailed_ = true;
            return false;
        }
    }
    // A copy of this program killed while it wrote here left its temporary files: they go when
    // the run next writes into the folder.
    if (leftoversDue_ && sourceFiles_) {
        leftoversDue_ = false;
        removeLeftoverCopies(copyPair_->target(), platform::FolderLookup(targetFd(), copyPair_->target()),
                             *sourceFiles_);
    }
    return targetFolder_ != nullptr;
}

bool BackupEngine::beginTarget(const FolderPair& pair, const FolderRead& read, bool simulated,
                               std::optional<platform::FolderLookup>& lookup) {
    // Targets are looked up by name when their turn comes (or just before, when the folder was
    // read ahead), so a target that changed meanwhile is seen as it is; a missing target folder
    // simply holds nothing, and so does a folder this run has just made: every file is new there,
    // and the copy's rename refuses to replace anything (another spelling of a name on a disk that
    // ignores letter case included). Where the names were looked up ahead, the target folder is
    // opened at the first write into it.
    targetFolder_.reset();
    copyPair_ = &pair;
    sourceFiles_ = &read.files;
    targetUnopened_ = !simulated && read.looked;
    leftoversDue_ = !simulated && !pair.made;
    targetFailed_ = false;
    if (!simulated && !read.looked) {
        targetFolder_ = openTargetFolder(pair);
        if (!targetFolder_)
            return false;
    }
    if (!read.looked && !pair.made && (simulated || foldsCase(pair.target())))
        lookup.emplace(targetFd(), pair.target());
    return true;
}
