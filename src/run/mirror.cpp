#include "run/mirror.h"

#include "core/copy_times.h"
#include "core/module1.h"
#include "core/program.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/presence.h"
#include "platform/vb.h"
#include "run/backup_record.h"

#include <algorithm>
#include <optional>

using platform::OwnTree;
using platform::Presence;
using Step = platform::OwnTree::Step;
using Kind = platform::OwnTree::Entry::Kind;

namespace {
QString slash(const QString& p) {
    return platform::withTrailingSeparator(p);
}
} // namespace

void Mirror::resetRun() {
    raderade_mappar = raderade_mappfiler = raderade_enstaka_filer = 0;
    mb_raderat = 0;
    ej_speglat_jobb = false;
    raderade_filer_jobb = 0;
    fel_i_jobbet = false;
    leftovers.clear();
    missingFolders_.clear();
    leftOut_.clear();
}

bool Mirror::toTrash(const OwnTree& tree, const QString& path) {
    // Only what lies whole on the backup folder's own mount goes: a drive or bind mount inside it
    // would go along with it.
    switch (tree.checkWhole(path, [this](const QString& mount) { nameOtherMount(mount); })) {
    case Step::Ok:
        // A link goes as a link, whether it leads anywhere or not: the trash takes no link to nothing.
        if (platform::fileInfo(platform::withoutTrailingSeparator(path)).isLink)
            platform::removeFile(platform::withoutTrailingSeparator(path));
        else
            platform::moveToTrash(path);
        return true;
    case Step::Failed:
        platform::throwErrno(EIO);
    default:
        return false;
    }
}

void Mirror::reportError(const QString& text) {
    if (quiet_) {
        heldBack_ = true;
        return;
    }
    view_->windowLog(QStringLiteral(" FEL! ") + text);
    Module1::logga_meddelande(-1, 0, QStringLiteral("FEL! ") + text, QStringLiteral("Spegling"));
    view_->runLog(QStringLiteral("FEL: ") + text);
    view_->countError();
    fel_i_jobbet = true;
}

void Mirror::nameOtherMount(const QString& path) {
    if (quiet_) {
        heldBack_ = true;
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
    notTheJobs.clear();
    if (job.preventMirror == QLatin1String("JA")) {
        ej_speglat_jobb = true;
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
    // The backup folder is opened once, and must still be the folder the check approved when the
    // run started: one replaced meanwhile (by a link to the home folder) is not touched.
    const OwnTree tree(job.backupFolder, job.approved);
    if (!tree.isOpen() && tree.openError() == ESTALE) {
        reportError(QStringLiteral("Backupmappen är inte längre samma mapp som när körningen startade och "
                                   "speglades inte: ") +
                    platform::withoutTrailingSeparator(job.backupFolder));
    } else {
        // The job's own folders are known by what they are, however their text is written.
        keptIds_.clear();
        const QString version = job.versionFolder.trimmed();
        std::optional<platform::PlacedFolder> versionPlaced;
        if (version.startsWith('/')) {
            keptIds_.push_back(platform::folderId(version));
            versionPlaced = platform::placeFolder(version);
        }
        for (const QString& main : job.mainFolders)
            if (main.trimmed().startsWith('/'))
                keptIds_.push_back(platform::folderId(main.trimmed()));
        keptIds_.erase(std::remove(keptIds_.begin(), keptIds_.end(), platform::FolderId{}), keptIds_.end());

        const int n = int(job.mainFolders.size());
        for (int i = 0; i < n; ++i) {
            const QString main = job.mainFolders.at(i);
            if (job.refusedMains.contains(main))
                continue;
            view_->setMainFolderCaption(QStringLiteral("Huvudmapp %1 av %2: %3").arg(i + 1).arg(n).arg(main));
            const QString root = targetRoot(job, main);
            OwnTree::Folder rootFolder;
            QString stoppedAt;
            Step step = Step::Missing;
            if (tree.isOpen())
                step = tree.open(root, rootFolder, nullptr, &stoppedAt);
            else if (tree.openError() != ENOENT)
                step = Step::Failed;
            if (step == Step::OtherMount)
                nameOtherMount(stoppedAt);
            // No copy, or a link where the copy should be (it leads out of the backup): not entered.
            if (step != Step::Ok && step != Step::Failed)
                continue;
            // A copy inside the version folder holds versions, which mirroring never touches.
            if (versionPlaced && platform::isSameOrInside(platform::placeFolder(root), *versionPlaced))
                continue;
            if (holdMainFolder(tree, main, root))
                continue;
            // Only a target root that is this job's backup is mirrored: its record names the job,
            // looked at now through the opened backup folder (a simulation takes what the run's
            // check adopted). Another disk, another job's backup or a folder not clearly the job's
            // was refused by that check; any other is named here and not copied into either.
            const QString at = platform::withoutTrailingSeparator(root);
            if (!backuprecord::names(tree, at, job.id) && !(simulate && job.ownRoots.contains(at))) {
                reportHold(job.ownRoots.contains(at)
                               ? QStringLiteral("dess backup inte längre är märkt som jobbets")
                               : QStringLiteral("dess backup inte är märkt som jobbets"),
                           main, root);
                notTheJobs << main;
                continue;
            }
            if (keepLeftOut(tree, job, main) || holdUnmountedRoots(tree, job, main, root))
                continue;
            if (!simulate) {
                const Bound bound = checkBound(job, tree, main, root);
                if (bound == Bound::Held)
                    continue;
                if (bound == Bound::Nothing) {
                    view_->setDeletedCounts(0, 0, QString());
                    continue; // the count was the whole pass
                }
            }
            labelFolders_ = labelFiles_ = 0;
            view_->setDeletedCounts(0, 0, QString());
            sync(job, tree, root, simulate, toTrash);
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

void Mirror::sync(const MirrorJob& job, const OwnTree& tree, const QString& targetRoot, bool simulate,
                  bool toTrash) {
    SystemLog& log = program().systemLog();
    const QString mark = simulate ? QStringLiteral(" (simulerad) ") : QString();
    // A simulation deletes nothing: its lines say what a mirror would delete.
    const QString fileGone = simulate ? QStringLiteral("- Fil som skulle raderas vid spegling: ")
                                      : QStringLiteral("- Raderad fil för spegling: ");
    const QString folderGone = simulate ? QStringLiteral("- Mapp som skulle raderas vid spegling: ")
                                        : QStringLiteral("- Raderad mapp för spegling: ");
    view_->showPanel(true);
    view_->setStatus(QStringLiteral("Laddar mappar från målet..."));
    view_->setCurrentName(targetRoot);
    view_->yield();
    const QString root = platform::withoutTrailingSeparator(targetRoot);

    QString currentFolder, currentPath;
    auto handleError = [&](const platform::RunError& e) {
        Q_UNUSED(e);
        if (quiet_) {
            heldBack_ = true;
            return;
        }
        view_->countError();
        fel_i_jobbet = true;
        const QString text = QStringLiteral("Fel under spegling, i mapp ") + currentFolder +
                             QStringLiteral("  (") + currentPath + ')';
        view_->windowLog(' ' + text);
        log.append(QStringLiteral("FEL! ") + text);
        log.markError();
        view_->errorLog({QString(), text});
    };

    // The target folders, walked through the backup folder's own handles: a link is never
    // followed, a folder of another mount never entered, the job's own folders never listed.
    std::vector<Scanned> folders;
    QStringList kept;
    bool folds = false; // the backup disk ignores letter case
    {
        OwnTree::Folder start;
        QString stoppedAt;
        const Step step = tree.open(root, start, nullptr, &stoppedAt);
        bool opened = false;
        if (step == Step::Ok) {
            view_->setWorking(true);
            try {
                folds = tree.foldsCase(start, !simulate);
                folders = scan(tree, std::move(start), kept);
                opened = true;
            } catch (const platform::RunError&) {
            }
            view_->setWorking(false);
        } else if (step == Step::OtherMount) {
            nameOtherMount(stoppedAt);
            opened = true;
        } else if (step != Step::Failed) {
            opened = true; // gone, or a link now: nothing of the backup's to mirror
        }
        if (!opened && quiet_) {
            heldBack_ = true;
        } else if (!opened) {
            view_->runLog(QStringLiteral("! Mappen kunde inte speglas: ") + root);
            view_->countError();
            view_->windowLog(QStringLiteral(" FEL! Mappen kunde inte speglas: ") + root);
            log.append(QStringLiteral("FEL! Mappen kunde inte speglas: ") + root);
            log.markError();
            fel_i_jobbet = true;
        }
    }
    if (folders.empty()) {
        view_->showPanel(false);
        return;
    }
    auto holdsKept = [&](const QString& folder) {
        return std::any_of(kept.begin(), kept.end(),
                           [&](const QString& k) { return platform::isSameOrBelow(k, folder); });
    };
    view_->setStatus(QString());
    view_->yield();
    // The folders from the root down to the one handled, open. Each folder is handled before the
    // folder it lies in, so each is opened once.
    // Only the nearest few hold a handle, however deep the tree: one let go is opened again by its
    // path when the walk comes back to it.
    std::vector<std::pair<int, OwnTree::Folder>> open;
    const size_t held = platform::folderHandlesToHold();
    auto heldBack = [&](int& error, QString& stoppedAt) {
        if (open.empty() || open.back().second.fd() >= 0)
            return Step::Ok;
        size_t from = open.size() - 1;
        while (from > 0 && open[from - 1].second.fd() < 0)
            --from;
        // Each from the one above; the nearest few are kept for the folders the walk comes to next.
        for (size_t k = from; k < open.size(); ++k) {
            const Scanned& s = folders[size_t(open[k].first)];
            stoppedAt = s.path;
            OwnTree::Folder f;
            const Step step = k == 0 ? tree.open(s.path, f, &error, &stoppedAt)
                                     : tree.openIn(open[k - 1].second, s.raw, s.path, f, &error);
            if (step != Step::Ok)
                return step;
            open[k].second = std::move(f);
            if (k > from && k - 1 + held / 2 < open.size())
                open[k - 1].second = OwnTree::Folder();
        }
        return Step::Ok;
    };
    auto openFolder = [&](int i, QString& stoppedAt, int& error) {
        std::vector<int> chain; // i and the folders it lies in, up to the root
        for (int j = i; j >= 0; j = folders[size_t(j)].parent)
            chain.push_back(j);
        while (!open.empty() && std::find(chain.begin(), chain.end(), open.back().first) == chain.end())
            open.pop_back();
        if (const Step step = heldBack(error, stoppedAt); step != Step::Ok)
            return step;
        for (size_t k = open.size(); k < chain.size(); ++k) {
            const int j = chain[chain.size() - 1 - k];
            const Scanned& s = folders[size_t(j)];
            OwnTree::Folder f;
            stoppedAt = s.path;
            const Step step = open.empty() ? tree.open(s.path, f, &error, &stoppedAt)
                                           : tree.openIn(open.back().second, s.raw, s.path, f, &error);
            if (step != Step::Ok)
                return step;
            open.emplace_back(j, std::move(f));
            if (open.size() > held)
                open[open.size() - 1 - held].second = OwnTree::Folder();
        }
        return Step::Ok;
    };
    auto removal = [&] {
        OwnTree::Removal r;
        r.removed = [&](const QString& path, qint64 bytes) {
            view_->runLog(QStringLiteral("- Raderad fil för spegling: ") + path);
            currentPath = path;
            ++raderade_mappfiler;
            ++raderade_filer_jobb;
            ++labelFiles_;
            mb_raderat += double(bytes) / 1000.0 / 1000.0;
        };
        r.otherMount = [this](const QString& path) { nameOtherMount(path); };
        return r;
    };

    // On a disk that ignores letter case, a backup entry whose name equals a source entry's but for
    // letter case is that entry's copy (a folder renamed from Bilder to bilder), never a leftover.
    const QString top = sourceFolderFor(job, root);
    auto sameButForCase = [&](const QString& source) {
        QString at = platform::withoutTrailingSeparator(top);
        for (const QString& piece : source.mid(top.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            QString next = platform::joinPath(at, piece);
            if (platform::presenceNoFollow(next) != Presence::Present) {
                const QString other = platform::FolderLookup(at).otherSpelling(piece);
                if (other.isEmpty())
                    return QString();
                next = platform::joinPath(at, other);
            }
            at = next;
        }
        return at;
    };
    // The source folder a target folder mirrors, and whether it is there.
    auto sourceOf = [&](const QString& targetFolder, Presence& there) {
        const QString source = sourceFolderFor(job, targetFolder);
        there = platform::presence(source);
        if (there == Presence::Absent && folds) {
            const QString same = sameButForCase(source);
            if (!same.isEmpty()) {
                there = Presence::Present;
                return slash(same);
            }
        }
        return source;
    };
    // A source folder that is there but nearly empty while its backup holds what it would lose is
    // taken for a disk not mounted at it: nothing below its copy is deleted. Asked only where
    // something would be deleted, once per folder.
    std::vector<signed char> emptied(folders.size(), -1); // -1 not asked yet, 0 no, 1 held
    auto heldAt = [&](int j, const QString& source) {
        if (emptied[size_t(j)] < 0) {
            emptied[size_t(j)] = nearlyEmptyFolder(source) ? 1 : 0;
            if (emptied[size_t(j)]) {
                reportError(QStringLiteral("Mappen saknas eller är inte ansluten (den är tom men dess backup "
                                           "innehåller filer) och speglades inte: ") +
                            platform::withoutTrailingSeparator(source));
                view_->runLog(QStringLiteral("Inget raderades i: ") + folders[size_t(j)].path);
            }
        }
        return emptied[size_t(j)] == 1;
    };
    // For an entry whose source is gone: the nearest folder above it whose source is there decides.
    auto heldAbove = [&](int i) {
        std::vector<int> gone; // folders above whose source is gone too: they share the answer
        auto answer = [&](bool held) {
            for (int g : gone)
                emptied[size_t(g)] = held ? 1 : 0;
            return held;
        };
        for (int j = folders[size_t(i)].parent; j >= 0; j = folders[size_t(j)].parent) {
            if (emptied[size_t(j)] >= 0)
                return answer(emptied[size_t(j)] == 1);
            Presence p = Presence::Unknown;
            const QString source = sourceOf(folders[size_t(j)].path, p);
            if (p == Presence::Unknown)
                platform::throwError(70);
            if (p == Presence::Present)
                return answer(heldAt(j, source));
            gone.push_back(j);
        }
        return answer(false);
    };

    const int total = int(folders.size());
    bool cancelledNow = false;
    for (int i = total - 1; i >= 0; --i) {
        view_->setWorking(true);
        view_->setFoldersLeft(i);
        view_->setStatus(QStringLiteral("Jämför mappar..."));
        view_->yield();
        if (view_->cancelled()) {
            cancelledNow = true;
            break;
        }
        const Scanned& scanned = folders[size_t(i)];
        const QString& folder = scanned.path;
        currentFolder = folder;
        currentPath.clear();
        view_->setCurrentName(folder);
        try {
            if (scanned.unread)
                platform::throwErrno(EIO);
            QString stoppedAt;
            int error = 0;
            const Step step = openFolder(scanned.link ? scanned.parent : i, stoppedAt, error);
            if (step == Step::Failed)
                platform::throwErrno(error ? error : EIO);
            if (step == Step::OtherMount)
                nameOtherMount(stoppedAt);
            if (step != Step::Ok) {
                // Gone, or no folder of the backup's any more: neither counted nor logged.
                view_->setWorking(false);
                view_->setProgress(double(total - i) / total, 0);
                continue;
            }
            // The folder itself, or for a link the folder it stands in.
            const OwnTree::Folder& here = open.back().second;
            Presence there = Presence::Unknown;
            const QString source = sourceOf(folder, there);
            // A copy of the backup folder or the version folder is no copy of the source.
            if (there == Presence::Present && i != 0 &&
                isRunOwnFolder(source, job.mainFolders, job.backupFolder, job.versionFolder))
                there = Presence::Absent;
            if (there == Presence::Unknown)
                platform::throwError(70);
            if (scanned.link) {
                if (there == Presence::Absent && !holdsKept(folder) && !heldAbove(i)) {
                    bool done = false;
                    if (simulate) {
                        leftovers << slash(folder);
                        done = true;
                    } else {
                        view_->setStatus(QStringLiteral("Raderar mapp..."));
                        try {
                            if (toTrash) {
                                done = this->toTrash(tree, folder);
                            } else {
                                OwnTree::Removal r;
                                r.removed = [&](const QString&, qint64) { done = true; };
                                tree.removeIn(here, scanned.raw, folder, r);
                            }
                        } catch (const platform::RunError& e) {
                            handleError(e);
                        }
                    }
                    if (done) {
                        ++labelFolders_;
                        ++raderade_mappar;
                        view_->setDeletedCounts(labelFolders_, labelFiles_, mark);
                        view_->runLog(folderGone + folder);
                    }
                }
            } else if (there == Presence::Present) {
                view_->setStatus(QStringLiteral("Jämför filer..."));
                std::vector<OwnTree::Entry> files = tree.entries(here);
                // The record of the copies' times is the program's own, not a copy of a source.
                files.erase(std::remove_if(files.begin(), files.end(),
                                           [&](const OwnTree::Entry& e) {
                                               return !fileLike(e) ||
                                                      (e.kind == Kind::Link &&
                                                       tree.leadsToFolder(here, e.raw)) ||
                                                      CopyTimes::isRecord(folder, e.name, job.backupFolder) ||
                                                      backuprecord::isRecordName(e.name);
                                           }),
                            files.end());
                OwnTree::sortByName(files);
                if (quiet_)
                    seenFiles_ += long(files.size());
                std::optional<platform::FolderLookup> sourceNames; // read at the first file gone
                bool sourceHolds = false;
                const double n = double(files.size());
                for (size_t j = 0; j < files.size(); ++j) {
                    const OwnTree::Entry& f = files[j];
                    view_->setCurrentName(f.name);
                    view_->yield();
                    if (view_->cancelled()) {
                        cancelledNow = true;
                        break;
                    }
                    currentPath = slash(source) + f.name;
                    Presence sf = platform::presenceNoFollow(currentPath);
                    if (sf == Presence::Unknown)
                        platform::throwError(70);
                    // A file whose source became a folder is a leftover like a file that is gone.
                    if (sf == Presence::Present && platform::folderExists(currentPath))
                        sf = Presence::Absent;
                    if (sf == Presence::Absent && folds) {
                        if (!sourceNames)
                            sourceNames.emplace(source);
                        const QString other = sourceNames->otherSpelling(f.name);
                        if (!other.isEmpty() && !platform::folderExists(slash(source) + other))
                            sf = Presence::Present;
                    }
                    if (sf == Presence::Absent && ownLeftover(f)) {
                        if (!simulate)
                            removeQuietly(tree, here, f, slash(folder) + f.name);
                        continue;
                    }
                    // A file of the source seen here already tells it is not a bare mount point.
                    if (sf == Presence::Present && !f.name.startsWith(QLatin1Char('.')))
                        sourceHolds = true;
                    if (sf == Presence::Absent && !sourceHolds && heldAt(i, source))
                        sf = Presence::Present;
                    if (sf == Presence::Absent) {
                        const QString target = slash(folder) + f.name;
                        currentPath = target;
                        qint64 bytes = 0;
                        if (simulate) {
                            leftovers << target;
                            bytes = tree.sizeIn(here, f.raw);
                        } else {
                            view_->setStatus(QStringLiteral("Raderar fil..."));
                            bool gone = false;
                            try {
                                if (toTrash) {
                                    bytes = tree.sizeIn(here, f.raw);
                                    gone = bytes >= 0 && this->toTrash(tree, target);
                                } else {
                                    OwnTree::Removal r;
                                    r.removed = [&](const QString&, qint64 b) {
                                        gone = true;
                                        bytes = b;
                                    };
                                    r.otherMount = [this](const QString& path) { nameOtherMount(path); };
                                    tree.removeIn(here, f.raw, target, r);
                                }
                            } catch (const platform::RunError& e) {
                                handleError(e);
                                continue;
                            }
                            if (!gone)
                                continue;
                        }
                        mb_raderat += double(std::max<qint64>(bytes, 0)) / 1000.0 / 1000.0;
                        ++raderade_enstaka_filer;
                        ++raderade_filer_jobb;
                        ++labelFiles_;
                        view_->setDeletedCounts(labelFolders_, labelFiles_, mark);
                        view_->runLog(fileGone + target);
                    }
                    view_->setProgress(double(total - i) / total, (j + 1) / n);
                }
                if (cancelledNow)
                    break;
            } else if (there == Presence::Absent && i != 0 && !holdsKept(folder) && !heldAbove(i)) {
                bool done = true;
                if (!simulate)
                    removeOwnLeftovers(tree, here, folder);
                if (simulate || toTrash) {
                    long fileCount = 0;
                    double mb = 0;
                    for (const OwnTree::Entry& e : tree.entries(here)) {
                        if (!fileLike(e) || ownLeftover(e) ||
                            (e.kind == Kind::Link && tree.leadsToFolder(here, e.raw)))
                            continue;
                        ++fileCount;
                        mb += double(std::max<qint64>(tree.sizeIn(here, e.raw), 0)) / 1000.0 / 1000.0;
                    }
                    if (simulate) {
                        leftovers << slash(folder);
                    } else {
                        view_->setStatus(QStringLiteral("Raderar mapp..."));
                        try {
                            done = this->toTrash(tree, folder);
                        } catch (const platform::RunError& e) {
                            handleError(e);
                            done = false;
                        }
                    }
                    if (quiet_)
                        seenFiles_ += fileCount;
                    if (done) {
                        raderade_mappfiler += fileCount;
                        raderade_filer_jobb += fileCount;
                        mb_raderat += mb;
                        labelFiles_ += fileCount;
                    }
                } else {
                    // Deleted through the handle of the folder it lies in; each file it held is
                    // named as it goes, and a mount inside keeps it (and is named).
                    view_->setStatus(QStringLiteral("Raderar mapp..."));
                    open.pop_back();
                    try {
                        int error = 0;
                        QString at;
                        if (heldBack(error, at) != Step::Ok)
                            platform::throwErrno(error ? error : ESTALE);
                        done = tree.removeIn(open.back().second, scanned.raw, folder, removal());
                    } catch (const platform::RunError& e) {
                        handleError(e);
                        done = false;
                    }
                }
                if (done) {
                    ++labelFolders_;
                    ++raderade_mappar;
                    view_->runLog(folderGone + folder);
                }
                view_->setDeletedCounts(labelFolders_, labelFiles_, mark);
            }
            view_->setWorking(false);
            view_->setProgress(double(total - i) / total, 0);
        } catch (const platform::RunError& e) {
            handleError(e);
        }
    }
    if (!cancelledNow) {
        view_->setStatus(QStringLiteral("Klar"));
        view_->yield();
    }
    view_->setWorking(false);
    view_->showPanel(false);
    view_->yield();
}
