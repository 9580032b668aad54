// The look at what a target root holds, file by file against the job's source: what tells an old
// backup of the job from a stranger's folder of the same name.
#include "run/backup_record.h"

#include "core/copy_times.h"
#include "editor/folder_scan.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "run/copy_engine.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <random>

using platform::OwnTree;
using Step = OwnTree::Step;
using Kind = OwnTree::Entry::Kind;

namespace backuprecord {

namespace {
// A root this small is looked at whole, so what it holds is counted rather than guessed.
constexpr int kWholeFolders = 1024;
constexpr int kWholeFiles = 4096;
constexpr qint64 kWholeMs = 1000;
// A larger one: files picked at random, at most this many, within this time in all.
constexpr int kPicked = 96;
constexpr qint64 kAllMs = 3000;
constexpr int kListingsKept = 4096;
constexpr int kExamples = 5;

// What a disk or a desktop keeps in a folder of its own accord: no copy of anybody's. Besides what
// a folder scan passes over, the recycle bin of a disk a newer Windows used.
bool systemName(const QString& name) {
    return FolderScan::isSystemFolderName(name) || name == QLatin1String("$RECYCLE.BIN");
}

// A version folder holds dated copies: "name[yyyy-mm-dd hh;mm;ss].ext".
bool datedCopy(const QString& name) {
    const qsizetype open = name.lastIndexOf(QLatin1Char('['));
    return open >= 0 && open + 20 < name.size() && name[open + 20] == QLatin1Char(']');
}

struct Listing {
    std::vector<OwnTree::Entry> files, folders;
};

class Looker {
  public:
    Looker(const OwnTree& tree, const OwnTree::Folder& root, const JobFiles::Job& job,
           const std::vector<platform::FolderId>& skip, bool version, qint64 lastRunNs, bool untilOwn)
        : tree_(tree), root_(root), job_(job), skip_(skip), version_(version), lastRunNs_(lastRunNs),
          untilOwn_(untilOwn) {
        clock_.start();
    }

    Sample run() {
        if (walkWhole()) {
            s_.whole = true;
            return s_;
        }
        s_ = Sample();
        pickAtRandom();
        return s_;
    }

  private:
    // The files and folders of `folder` that may be the job's, sorted by name. Throws RunError.
    Listing list(const OwnTree::Folder& folder) const { return listing(folder, tree_.entries(folder)); }
    // The same, of the entries read of it.
    Listing listing(const OwnTree::Folder& folder, std::vector<OwnTree::Entry> entries) const {
        OwnTree::sortByName(entries);
        Listing l;
        const bool top = folder.path() == root_.path();
        for (OwnTree::Entry& e : entries) {
            if (e.refused || isRecordName(e.name) || (top && e.name == CopyTimes::recordName()))
                continue;
            if (e.kind == Kind::Folder && !systemName(e.name))
                l.folders.push_back(std::move(e));
            // A killed copy's leftover is the program's own, no file of anybody's.
            else if (e.kind == Kind::File && !platform::isCopyTemporaryName(e.name))
                l.files.push_back(std::move(e));
        }
        return l;
    }

    // Opens the subfolder `e` of `parent`; false for one that is not the root's content.
    bool enter(const OwnTree::Folder& parent, const OwnTree::Entry& e, OwnTree::Folder& out) const {
        return tree_.openIn(parent, e.raw, parent.path() + QLatin1Char('/') + e.name, out) == Step::Ok &&
               content(out);
    }
    bool content(const OwnTree::Folder& folder) const {
        return std::find(skip_.begin(), skip_.end(), folder.id()) == skip_.end();
    }

    void look(const OwnTree::Folder& folder, const OwnTree::Entry& e, const QString& source) {
        ++s_.sampled;
        const QString below = folder.path().mid(root_.path().size() + 1);
        const QString rel = below.isEmpty() ? e.name : below + QLatin1Char('/') + e.name;
        if (version_) {
            if (datedCopy(e.name))
                ++s_.equal;
            else
                ++s_.replaced;
            return;
        }
        const platform::FileInfo copy = platform::fileInfoIn(folder.fd(), folder.path() + '/' + e.name);
        const bool later = lastRunNs_ > 0 && copy.changedNs > lastRunNs_;
        if (later)
            ++s_.later;
        const platform::FileInfo original = platform::fileInfo(source + e.name);
        // One file that is a copy of the job's, or that was there before its last run, is enough.
        if (untilOwn_ && (original.isFile || !later))
            done_ = true;
        if (!original.isFile) {
            ++s_.absent;
            if (s_.absentExamples.size() < kExamples)
                s_.absentExamples << rel;
            return;
        }
        // Equal as the copy sees it: a newer source is a change, never a sign of the job's copy.
        if (decideCopy(original.mtime, original.size, copy.mtime, copy.size, std::nullopt) ==
            CopyDecision::Unchanged) {
            ++s_.equal;
            return;
        }
        ++s_.replaced;
        if (copy.mtime >= original.mtime + 2)
            ++s_.newerThere;
        if (s_.replacedExamples.size() < kExamples)
            s_.replacedExamples << rel;
    }

    QString sourceOf(const OwnTree::Folder& folder) const {
        return version_ ? QString() : job_.sourceOf(folder.path());
    }

    // Every file of the root, depth first; false when the root is larger than that.
    bool walkWhole() {
        class Walk final : public OwnTree::Visitor {
          public:
            explicit Walk(Looker& l) : l_(l) {}
            // Larger than a root that is looked at whole.
            bool larger() const {
                return l_.s_.sampled >= kWholeFiles || folders_ > kWholeFolders ||
                       l_.clock_.elapsed() > kWholeMs;
            }

            bool stopped() override { return l_.done_ || larger(); }
            bool read(const OwnTree::Folder& folder, const OwnTree::Entry*,
                      std::vector<OwnTree::Entry>& entries) override {
                Listing l = l_.listing(folder, std::move(entries));
                const QString source = l_.sourceOf(folder);
                for (const OwnTree::Entry& e : l.files)
                    if (l_.s_.sampled < kWholeFiles && !l_.done_)
                        l_.look(folder, e, source);
                entries = std::move(l.folders);
                return true;
            }
            bool take(const OwnTree::Entry&, const OwnTree::Folder& folder) override {
                if (!l_.content(folder))
                    return false;
                ++folders_;
                return true;
            }
            void unreadable(const OwnTree::Folder&, const OwnTree::Entry*, int error) override {
                platform::throwErrno(error);
            }

          private:
            Looker& l_;
            int folders_ = 0;
        };
        OwnTree::Folder top;
        if (tree_.open(root_.path(), top) != Step::Ok)
            platform::throwError(76);
        Walk walk(*this);
        tree_.walk(top, walk);
        return done_ || !walk.larger();
    }

    // Goes down from the root, each step to an entry picked at random, until a file: a folder with
    // files at any depth is found as readily as one at the top.
    void pickAtRandom() {
        std::mt19937 random(QRandomGenerator::global()->generate());
        QHash<QString, Listing> kept;
        QSet<QString> looked;
        for (int attempt = 0; attempt < 8 * kPicked && s_.sampled < kPicked && !done_; ++attempt) {
            if (clock_.elapsed() > kAllMs)
                return;
            std::vector<OwnTree::Folder> way; // the folders open on the way down
            way.emplace_back();
            if (tree_.open(root_.path(), way.back()) != Step::Ok)
                platform::throwError(76);
            for (;;) {
                const OwnTree::Folder& at = way.back();
                auto it = kept.find(at.path());
                if (it == kept.end()) {
                    Listing l = list(at);
                    if (kept.size() >= kListingsKept)
                        kept.clear();
                    it = kept.insert(at.path(), std::move(l));
                }
                const size_t files = it->files.size(), count = files + it->folders.size();
                if (count == 0)
                    break;
                const size_t pick = std::uniform_int_distribution<size_t>(0, count - 1)(random);
                if (pick < files) {
                    const OwnTree::Entry& e = it->files[pick];
                    const QString path = at.path() + QLatin1Char('/') + e.name;
                    if (!looked.contains(path)) {
                        looked.insert(path);
                        look(at, e, sourceOf(at));
                    }
                    break;
                }
                OwnTree::Folder sub;
                const OwnTree::Entry e = it->folders[pick - files];
                if (!enter(at, e, sub))
                    break;
                way.push_back(std::move(sub));
            }
        }
    }

    const OwnTree& tree_;
    const OwnTree::Folder& root_;
    const JobFiles::Job& job_;
    const std::vector<platform::FolderId>& skip_;
    const bool version_;
    const qint64 lastRunNs_;
    const bool untilOwn_;
    bool done_ = false;
    QElapsedTimer clock_;
    Sample s_;
};
} // namespace

Sample sample(const OwnTree& tree, const OwnTree::Folder& root, const JobFiles::Job& job,
              const std::vector<platform::FolderId>& skip, bool version, qint64 lastRunNs, bool untilOwn) {
    return Looker(tree, root, job, skip, version, lastRunNs, untilOwn).run();
}

} // namespace backuprecord
