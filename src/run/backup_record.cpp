#include "run/backup_record.h"

#include "core/copy_times.h"
#include "platform/dir_entries.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/small_files.h"

#include <deque>
#include <fcntl.h>
#include <unistd.h>

using platform::OwnTree;
using Step = OwnTree::Step;
using Kind = OwnTree::Entry::Kind;

namespace backuprecord {

namespace {
QByteArray heading(bool version) {
    return version ? QByteArrayLiteral("Tamrel Backup: versioner")
                   : QByteArrayLiteral("Tamrel Backup: backup");
}
const QByteArray kId = QByteArrayLiteral("jobb-id=");
const QByteArray kName = QByteArrayLiteral("jobb=");

// What a disk or a desktop keeps in a folder of its own accord: no copy of anybody's.
bool systemName(const QString& name) {
    return name == QLatin1String("lost+found") || name.startsWith(QLatin1String(".Trash")) ||
           name == QLatin1String("System Volume Information") || name == QLatin1String("$RECYCLE.BIN");
}

// A walk that looks at a bounded part of a large backup: enough to tell whose it is.
constexpr int kSampleFiles = 64;
constexpr int kSampleFolders = 256;
} // namespace

QString fileName(bool version) {
    return version ? QStringLiteral(".tamrel-backup-versioner") : QStringLiteral(".tamrel-backup-jobb");
}

bool isRecordName(const QString& name) {
    return name == fileName(false) || name == fileName(true);
}

QByteArray text(const Record& r, bool version) {
    return heading(version) + '\n' + kId + r.id.toUtf8() + '\n' + kName + r.name.toUtf8() + '\n';
}

std::optional<Record> parse(const QByteArray& text, bool version) {
    const QList<QByteArray> lines = text.split('\n');
    if (lines.value(0).trimmed() != heading(version))
        return std::nullopt;
    Record r;
    for (const QByteArray& l : lines) {
        if (l.startsWith(kId))
            r.id = QString::fromUtf8(l.mid(kId.size())).trimmed();
        else if (l.startsWith(kName))
            r.name = QString::fromUtf8(l.mid(kName.size())).trimmed();
    }
    return r;
}

std::optional<Record> readIn(int folder, bool version) {
    const std::optional<QByteArray> data = platform::readSmallFileIn(folder, fileName(version).toUtf8());
    if (!data) {
        // Something of the name that is no small plain file: a record of no job.
        if (platform::fileInfoIn(folder, fileName(version)).exists)
            return Record{};
        return std::nullopt;
    }
    if (std::optional<Record> r = parse(*data, version))
        return r;
    return Record{};
}

void writeIn(int folder, const Record& r, bool version) {
    platform::writeSmallFileIn(folder, fileName(version).toUtf8(), text(r, version));
}

Finding judge(const OwnTree& tree, const QString& root, const JobFiles::Job& job,
              const std::vector<platform::FolderId>& skip, bool version) {
    Finding f;
    if (!tree.isOpen()) {
        f.owner = tree.openError() == ENOENT ? Finding::Owner::Missing : Finding::Owner::Unreadable;
        return f;
    }
    const QString top = platform::withoutTrailingSeparator(root);
    OwnTree::Folder start;
    switch (tree.open(top, start)) {
    case Step::Ok:
        break;
    case Step::Failed:
        f.owner = Finding::Owner::Unreadable;
        return f;
    default:
        return f; // Missing: the run makes it, or reports what stands in the way
    }
    try {
        if (const std::optional<Record> r = readIn(start.fd(), version)) {
            if (!r->id.isEmpty() && r->id == job.id) {
                f.owner = Finding::Owner::ThisJob;
            } else {
                f.owner = Finding::Owner::OtherJob;
                f.otherName = r->name;
            }
            return f;
        }
    } catch (const platform::RunError&) {
        f.owner = Finding::Owner::Unreadable;
        return f;
    }
    // No record: look at a sample of what it holds, breadth first from the top.
    std::deque<OwnTree::Folder> queue; // grows while a folder of it is read
    queue.push_back(std::move(start));
    int looked = 0;
    bool whole = true;
    for (size_t q = 0; q < queue.size(); ++q) {
        if (f.sampled >= kSampleFiles || ++looked > kSampleFolders) {
            whole = false;
            break;
        }
        const OwnTree::Folder& folder = queue[q];
        std::vector<OwnTree::Entry> entries;
        try {
            entries = tree.entries(folder);
        } catch (const platform::RunError&) {
            f.owner = Finding::Owner::Unreadable;
            return f;
        }
        OwnTree::sortByName(entries);
        const QString source = version ? QString() : job.sourceOf(folder.path());
        for (const OwnTree::Entry& e : entries) {
            if (e.refused || (q == 0 && e.name == CopyTimes::recordName()) || isRecordName(e.name))
                continue;
            if (e.kind == Kind::Folder) {
                if (systemName(e.name))
                    continue;
                OwnTree::Folder sub;
                const QString path = folder.path() + QLatin1Char('/') + e.name;
                if (tree.openIn(folder, e.raw, path, sub) != Step::Ok)
                    continue;
                if (std::find(skip.begin(), skip.end(), sub.id()) == skip.end())
                    queue.push_back(std::move(sub));
                continue;
            }
            // A killed copy's leftover is the program's own, no file of anybody's.
            if (e.kind != Kind::File || f.sampled >= kSampleFiles || platform::isCopyTemporaryName(e.name))
                continue;
            ++f.sampled;
            if (f.examples.size() < 3)
                f.examples << e.name;
            if (version) {
                // A version folder holds dated copies: "name[yyyy-mm-dd hh;mm;ss].ext".
                const qsizetype open = e.name.lastIndexOf(QLatin1Char('['));
                if (open >= 0 && open + 20 < e.name.size() && e.name[open + 20] == QLatin1Char(']'))
                    ++f.copies;
                continue;
            }
            // A copy of the same size, or an older one the source has changed since.
            const platform::FileInfo original = platform::fileInfo(source + e.name);
            if (!original.isFile)
                continue;
            const platform::FileInfo copy = platform::fileInfoIn(folder.fd(), folder.path() + '/' + e.name);
            if (original.size == copy.size || original.mtime > copy.mtime)
                ++f.copies;
        }
    }
    if (f.sampled == 0 && whole)
        f.owner = Finding::Owner::Empty;
    else
        f.owner = Finding::Owner::Unrecorded;
    return f;
}

bool names(const OwnTree& tree, const QString& root, const QString& id, bool version) {
    if (id.isEmpty() || !tree.isOpen())
        return false;
    OwnTree::Folder folder;
    if (tree.open(platform::withoutTrailingSeparator(root), folder) != Step::Ok)
        return false;
    try {
        const std::optional<Record> r = readIn(folder.fd(), version);
        return r && r->id == id;
    } catch (const platform::RunError&) {
        return false;
    }
}

void write(const OwnTree& tree, const QString& root, const JobFiles::Job& job, bool version) {
    OwnTree::Folder folder;
    int error = 0;
    const Step step = tree.open(platform::withoutTrailingSeparator(root), folder, &error);
    if (step != Step::Ok)
        platform::throwErrno(step == Step::Failed && error ? error : ENOENT);
    writeIn(folder.fd(), Record{job.id, job.name}, version);
}

namespace {
// The record in the folder `folder`, reached by its path; nullopt also when it cannot be read.
std::optional<Record> readAt(const QString& folder) {
    platform::Fd fd(::open(folder.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd < 0)
        return std::nullopt;
    try {
        return readIn(fd.fd);
    } catch (const platform::RunError&) {
        return std::nullopt;
    }
}
} // namespace

bool folderNames(const QString& folder, const QString& id) {
    if (id.isEmpty())
        return false;
    const std::optional<Record> r = readAt(folder);
    return r && r->id == id;
}

QString recordedRootOf(const JobFiles::Job& job, const QString& path) {
    if (job.id.isEmpty())
        return {};
    const OwnTree tree(job.backupFolder);
    for (const QString& main : job.mainFolders) {
        const QString root = platform::withoutTrailingSeparator(job.targetRoot(main));
        if (platform::isSameOrBelow(platform::withoutTrailingSeparator(path), root) &&
            names(tree, root, job.id))
            return root;
    }
    return {};
}

RecordedRoots::RecordedRoots(const QString& programFolder) {
    for (const char* group : {"Listor", "Listor2", "Listor3", "Listor4"}) {
        const QString folder = platform::joinPath(programFolder, QString::fromLatin1(group));
        QStringList names;
        try {
            names = JobFiles::list(folder);
        } catch (const platform::RunError&) {
            continue;
        }
        for (const QString& name : names) {
            try {
                const JobFiles::Job job = JobFiles(folder, name).readJob();
                if (job.id.isEmpty())
                    continue;
                for (const QString& main : job.mainFolders)
                    roots_.emplace_back(platform::withoutTrailingSeparator(job.targetRoot(main)), job.id);
            } catch (const platform::RunError&) {
            }
        }
    }
}

QString RecordedRoots::problem(const QString& entry, const QStringList& backupFolders) const {
    const QString path = platform::withoutTrailingSeparator(entry);
    QString backup;
    for (const QString& f : backupFolders)
        if (f.size() > backup.size() && platform::isSameOrBelow(path, f))
            backup = f;
    const QString unrecorded = QStringLiteral("den ligger inte i en backup som är märkt som ett jobbs");
    if (backup.isEmpty() || path == backup)
        return unrecorded;
    for (QString at = platform::parentPath(path);; at = platform::parentPath(at)) {
        if (platform::fileInfo(platform::joinPath(at, fileName())).exists) {
            const std::optional<Record> r = readAt(at);
            const bool named = r && std::any_of(roots_.begin(), roots_.end(), [&](const auto& root) {
                                   return root.first == at && root.second == r->id;
                               });
            return named ? QString() : QStringLiteral("backupen där är inte det jobbs som mappen hör till");
        }
        if (at == backup || at.size() <= 1 || !platform::isSameOrBelow(at, backup))
            return unrecorded;
    }
}

} // namespace backuprecord
