#include "core/copy_times.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/small_files.h"
#include "platform/textfile.h"

namespace {
constexpr QChar kTab = QLatin1Char('\t');

QString lineOf(const QString& path, qint64 size, qint64 copyTime, qint64 sourceTime) {
    return path + kTab + QString::number(size) + kTab + QString::number(copyTime) + kTab +
           QString::number(sourceTime);
}
} // namespace

QString CopyTimes::fileName() {
    return QStringLiteral("ej_bevarade_tider.txt");
}

QString CopyTimes::recordName() {
    return QStringLiteral(".tamrel_ej_bevarade_tider.txt");
}

bool CopyTimes::isRecord(const QString& folder, const QString& name, const QString& root) {
    return name == recordName() &&
           platform::withoutTrailingSeparator(folder) == platform::withoutTrailingSeparator(root);
}

CopyTimes::CopyTimes(const QString& programFolder) {
    records_.push_back(
        Record{QString(), platform::joinPath(programFolder, fileName()), {}, {}, false, false, std::nullopt});
}

const CopyTimes::Entry* CopyTimes::Record::folded(const QString& key) const {
    if (!folds || entries.isEmpty())
        return nullptr;
    if (!foldedKeys) {
        foldedKeys.emplace();
        foldedKeys->reserve(entries.size());
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            foldedKeys->insert(it.key().toCaseFolded(), it.key());
    }
    const auto k = foldedKeys->constFind(key.toCaseFolded());
    if (k == foldedKeys->cend())
        return nullptr;
    const auto it = entries.constFind(*k);
    return it == entries.cend() ? nullptr : &*it;
}

void CopyTimes::Record::load(bool mayCompact) {
    entries.clear();
    foldedKeys.reset();
    // Below a backup folder nothing is read or written through a link.
    if (!root.isEmpty() && platform::fileInfo(file).isLink)
        return;
    QStringList lines;
    try {
        lines = platform::readLines(file);
    } catch (const platform::RunError&) {
        // One that is there but could not be read is never written over.
        unread = platform::fileInfo(file).exists;
        return;
    }
    unread = false;
    apply(entries, lines);
    // Mostly replaced lines: written anew, so the record grows with the copies it holds only.
    if (mayCompact && lines.size() > 2 * entries.size() + 100) {
        try {
            write(entries);
        } catch (const platform::RunError&) {
            // The long record still reads the same.
        }
    }
}

void CopyTimes::Record::apply(QHash<QString, Entry>& entries, const QStringList& lines) {
    for (const QString& line : lines) {
        // The numbers are the last three fields: a tab in the path stays in the path.
        const qsizetype c = line.lastIndexOf(kTab);
        const qsizetype b = c > 0 ? line.lastIndexOf(kTab, c - 1) : -1;
        const qsizetype a = b > 0 ? line.lastIndexOf(kTab, b - 1) : -1;
        if (a <= 0)
            continue;
        bool ok1 = false, ok2 = false, ok3 = false;
        const Entry e{line.mid(a + 1, b - a - 1).toLongLong(&ok1),
                      line.mid(b + 1, c - b - 1).toLongLong(&ok2), line.mid(c + 1).toLongLong(&ok3)};
        if (!ok1 || !ok2 || !ok3)
            continue;
        if (e.copyTime == e.sourceTime)
            entries.remove(line.left(a));
        else
            entries.insert(line.left(a), e);
    }
}

void CopyTimes::Record::write(const QHash<QString, Entry>& whole) const {
    QStringList lines;
    lines.reserve(whole.size());
    for (auto it = whole.cbegin(); it != whole.cend(); ++it)
        lines << lineOf(it.key(), it->size, it->copyTime, it->sourceTime);
    lines.sort();
    // On a backup or synchronised disk through a temporary of the program's own kind: one a kill
    // leaves is removed by the next write here, and the mirror and the copies know it.
    if (root.isEmpty())
        platform::writeLines(file, lines);
    else
        platform::writeOwnFile(file, platform::encodeLines(lines));
}

void CopyTimes::Record::note(const QString& key, qint64 size, qint64 copyTime, qint64 sourceTime, bool kept) {
    // The folded keys follow: a key of another spelling of this path goes with the one replaced.
    if (foldedKeys) {
        const QString f = key.toCaseFolded();
        const QString was = foldedKeys->take(f);
        if (!was.isEmpty() && was != key && entries.remove(was))
            pending << lineOf(was, size, sourceTime, sourceTime);
        if (!kept)
            foldedKeys->insert(f, key);
    }
    if (kept) {
        if (!entries.isEmpty() && entries.remove(key))
            pending << lineOf(key, size, sourceTime, sourceTime);
        return;
    }
    entries.insert(key, Entry{size, copyTime, sourceTime});
    pending << lineOf(key, size, copyTime, sourceTime);
}

void CopyTimes::load(bool mayCompact) {
    loaded_ = true;
    mayCompact_ = mayCompact;
    for (Record& r : records_)
        r.load(mayCompact);
}

void CopyTimes::keepBelow(const QString& folder) {
    if (folder.isEmpty())
        return;
    const QString root = platform::withTrailingSeparator(folder);
    // Asked once per copy by the backup run: the folder asked for last comes first.
    if (records_.back().root == root)
        return;
    for (const Record& r : records_)
        if (r.root == root)
            return;
    records_.push_back(Record{root, root + recordName(), {}, {}, false, false, std::nullopt});
    records_.back().folds = platform::foldsCase(root, false);
    if (loaded_)
        records_.back().load(mayCompact_);
}

void CopyTimes::keepAbove(const QString& folder) {
    QString at = platform::withoutTrailingSeparator(folder);
    const platform::FileInfo start = platform::fileInfo(at);
    if (!start.exists)
        return;
    while (!at.isEmpty()) {
        const QString record = platform::joinPath(at, recordName());
        if (platform::fileInfo(record).isFile) {
            keepBelow(at);
            return;
        }
        const QString up = platform::parentPath(at);
        if (up.isEmpty() || up == at || platform::fileInfo(up).device != start.device)
            return;
        at = platform::withoutTrailingSeparator(up);
    }
}

CopyTimes::Record& CopyTimes::recordOf(const QString& path, QString& key) {
    return const_cast<Record&>(std::as_const(*this).recordOf(path, key));
}

const CopyTimes::Record& CopyTimes::recordOf(const QString& path, QString& key) const {
    const Record* best = &records_.front();
    for (const Record& r : records_)
        if (!r.root.isEmpty() && r.root.size() > best->root.size() && path.startsWith(r.root))
            best = &r;
    key = best->root.isEmpty() ? path : path.mid(best->root.size());
    return *best;
}

bool CopyTimes::anyEntries() const {
    for (const Record& r : records_)
        if (!r.entries.isEmpty())
            return true;
    return false;
}

const CopyTimes::Entry* CopyTimes::entryOf(const QString& path) const {
    if (!anyEntries())
        return nullptr;
    QString key;
    const Record& r = recordOf(path, key);
    auto it = r.entries.constFind(key);
    if (it != r.entries.cend())
        return &*it;
    if (const Entry* e = r.folded(key))
        return e;
    // Recorded by a program that kept its record in the program folder only.
    if (&r == &records_.front())
        return nullptr;
    const Record& old = records_.front();
    it = old.entries.constFind(path);
    return it == old.entries.cend() ? nullptr : &*it;
}

std::optional<qint64> CopyTimes::recordedSourceTime(const QString& path, qint64 size, qint64 mtime) const {
    const Entry* e = entryOf(path);
    if (!e || e->size != size || e->copyTime != mtime)
        return std::nullopt;
    return e->sourceTime;
}

bool CopyTimes::writtenSinceCopy(const QString& path, qint64 mtime) const {
    const Entry* e = entryOf(path);
    return e && mtime > e->copyTime;
}

void CopyTimes::copied(const QString& path, qint64 size, qint64 copyTime, qint64 sourceTime, bool kept) {
    QString key;
    Record& r = recordOf(path, key);
    r.note(key, size, copyTime, sourceTime, kept);
    // What the program folder held for it no longer stands for this copy.
    if (&r != &records_.front())
        records_.front().note(path, size, sourceTime, sourceTime, true);
}

void CopyTimes::flush(QString* failed) {
    for (Record& r : records_) {
        if (r.pending.isEmpty())
            continue;
        if (failed)
            *failed = r.file;
        if (!r.root.isEmpty() && platform::fileInfo(r.file).isLink)
            platform::throwError(75);
        // Written whole, a new file put in place: some disks refuse to append, and a write cut
        // short leaves the record as it was.
        if (r.unread)
            platform::throwError(75);
        if (loaded_) {
            r.write(r.entries);
        } else {
            QHash<QString, Entry> whole;
            if (platform::fileInfo(r.file).exists)
                Record::apply(whole, platform::readLines(r.file));
            Record::apply(whole, r.pending);
            r.write(whole);
        }
        r.pending.clear();
    }
    if (failed)
        failed->clear();
}

DiskTimes::DiskTimes(const QString& folder, std::function<void()> onUnkept, bool recordedOnly)
    : folder_(folder), onUnkept_(std::move(onUnkept)), recordedOnly_(recordedOnly) {}

DiskTimes::Trust DiskTimes::trust(const CopyTimes& times, const QString& path, qint64 size, qint64 mtime,
                                  const QString& other, qint64 otherSize) {
    if (times.recordedSourceTime(path, size, mtime) || times.writtenSinceCopy(path, mtime))
        return Trust::Time;
    if (recordedOnly_ && !times.holds(path))
        return Trust::Time;
    if (!keeps_) {
        keeps_ = platform::keepsTimes(folder_);
        if (!*keeps_ && onUnkept_)
            onUnkept_();
    }
    if (*keeps_)
        return Trust::Time;
    return size == otherSize && platform::sameContent(path, other) ? Trust::SameContent : Trust::Undecided;
}
