#include "run/versioning.h"

#include "core/job_record.h"
#include "core/program.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/own_tree.h"
#include "platform/paths.h"
#include "platform/vb.h"
#include "run/backup_record.h"
#include "run/copy_engine.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

using platform::RunError;

namespace {
// "/a//b/./c" as "/a/b/c": the same folder, written as the backup folder's own paths are.
QString withoutEmptyPieces(const QString& path) {
    if (!path.contains(QLatin1String("//")) && !path.contains(QLatin1String("/./")) &&
        !path.endsWith(QLatin1String("/.")))
        return path;
    QStringList pieces = path.split('/');
    pieces.removeIf([](const QString& p) { return p.isEmpty() || p == QLatin1String("."); });
    const QString joined = pieces.join('/');
    return path.startsWith('/') ? '/' + joined : joined;
}
} // namespace

QString versionFolderPath(const QString& versionFolderSetting, const QString& sourceFolder) {
    return platform::relativeTarget(withoutEmptyPieces(versionFolderSetting), sourceFolder);
}

QString versionStamp(qint64 mtime) {
    QString s = platform::dateTimeText(QDateTime::fromSecsSinceEpoch(mtime));
    s.replace(':', ';');
    return s;
}

namespace {
struct NameParts {
    QString base;
    QString ext; // empty when the name has no dot
};

NameParts splitName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf('.');
    if (dot < 0)
        return {fileName, QString()};
    return {fileName.left(dot), fileName.mid(dot + 1)};
}

// The longest name a file system takes, in bytes.
constexpr qsizetype kNameMax = 255;
// What a version name adds to the file's: "[", the stamp and "]".
constexpr qsizetype kStampBytes = 21;
// What a shortened name keeps free for a number (" (999)") and adds for its hash ("~" and eight).
constexpr qsizetype kNumberBytes = 6;
constexpr qsizetype kHashBytes = 9;

// The first code points of `text` that fit into `bytes` bytes of UTF-8.
QString fitBytes(const QString& text, qsizetype bytes) {
    QString out;
    qsizetype used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
        const QStringView cp = QStringView(text).mid(i, pair ? 2 : 1);
        const qsizetype n = cp.toUtf8().size();
        if (used + n > bytes)
            break;
        out += cp;
        used += n;
        i += pair ? 1 : 0;
    }
    return out;
}

// The parts a version name is made of: the file's name part shortened (and, for a very long
// extension, the extension too) so that the version name fits the file system, the extension and
// the stamp the version rules read kept.
NameParts versionParts(const QString& fileName) {
    NameParts p = splitName(fileName);
    const qsizetype extBytes = p.ext.isEmpty() ? 0 : 1 + p.ext.toUtf8().size();
    if (p.base.toUtf8().size() + kStampBytes + extBytes <= kNameMax)
        return p;
    // Names alike in all that is kept differ in the hash of the whole name.
    const QString hash =
        '~' + QString::fromLatin1(
                  QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    const qsizetype fixed = kStampBytes + kNumberBytes + kHashBytes;
    const qsizetype room = kNameMax - fixed - extBytes;
    if (room >= 1) {
        p.base = fitBytes(p.base, room) + hash;
        return p;
    }
    p.base = fitBytes(p.base, 1);
    p.ext = fitBytes(p.ext, kNameMax - fixed - 1 - p.base.toUtf8().size());
    p.base += hash;
    return p;
}

bool shortened(const QString& fileName) {
    const NameParts p = splitName(fileName);
    const NameParts v = versionParts(fileName);
    return p.base != v.base || p.ext != v.ext;
}

// The number of a version from what stands between its stamp and "]": nothing is the first,
// " (n)" the n-th (n from 2, no leading zero); 0 where it is no version's.
int versionNumber(QStringView rest) {
    if (rest.isEmpty())
        return 1;
    if (rest.size() < 4 || !rest.startsWith(u" (") || !rest.endsWith(u')') || rest[2] == u'0')
        return 0;
    int n = 0;
    for (const QChar c : rest.mid(2, rest.size() - 3)) {
        if (c < u'0' || c > u'9' || n > kMostVersionsOfOneStamp)
            return 0;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n >= 2 && n <= kMostVersionsOfOneStamp ? n : 0;
}

QString versionTail(const NameParts& p) {
    return p.ext.isEmpty() ? QStringLiteral("]") : "]." + p.ext;
}

} // namespace

QString versionCopyName(const QString& fileName, const QString& stamp, int number) {
    const NameParts p = versionParts(fileName);
    const QString n = number > 1 ? QStringLiteral(" (%1)").arg(number) : QString();
    return p.base + '[' + stamp + n + versionTail(p);
}

bool versionedType(const QString& targetPath, const QString& typeList) {
    if (typeList.isEmpty())
        return true;
    const qsizetype dot = targetPath.lastIndexOf('.');
    const QString ext = dot < 0 ? targetPath : targetPath.mid(dot + 1);
    // Letter case never matters, as in the type filter: "REPORT.DOC" is a "doc".
    for (const QString& piece : typeList.split(';', Qt::SkipEmptyParts))
        if (ext.compare(piece.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

namespace {
// The number of `candidate` as a version of the file whose version name parts are `p`; 0 when it
// is none.
int versionNumberOf(const QString& candidate, const NameParts& p) {
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d;\\d\\d;\\d\\d$"));
    const qsizetype head = p.base.size() + 1;
    const QString tail = versionTail(p);
    if (candidate.size() < head + 19 + tail.size() || !candidate.startsWith(p.base) ||
        candidate[head - 1] != u'[' || !candidate.endsWith(tail))
        return 0;
    if (!stamp.match(QStringView(candidate).mid(head, 19)).hasMatch())
        return 0;
    return versionNumber(QStringView(candidate).mid(head + 19, candidate.size() - head - 19 - tail.size()));
}
} // namespace

namespace {
// The number a new version of `stamp` takes: one past the highest there, so that the numbers of one
// stamp keep the order its versions were made in, also after pruning freed a lower one; past the
// last number, the first one free.
int nextVersionNumber(const std::set<QString>& names, const QString& fileName, const QString& stamp) {
    const NameParts p = versionParts(fileName);
    const QString head = p.base + '[' + stamp;
    int highest = 0;
    for (auto it = names.lower_bound(head); it != names.end() && it->startsWith(head); ++it)
        highest = std::max(highest, versionNumberOf(*it, p));
    if (highest < kMostVersionsOfOneStamp)
        return highest + 1;
    int n = 1;
    while (n < kMostVersionsOfOneStamp && names.count(versionCopyName(fileName, stamp, n)))
        ++n;
    return n;
}
} // namespace

bool isVersionOf(const QString& candidate, const QString& fileName) {
    return versionNumberOf(candidate, versionParts(fileName)) > 0;
}

QStringList versionsOf(const std::set<QString>& names, const QString& fileName) {
    const NameParts p = versionParts(fileName);
    const QString head = p.base + '[';
    std::vector<std::pair<int, QString>> found;
    for (auto it = names.lower_bound(head); it != names.end() && it->startsWith(head); ++it)
        if (const int n = versionNumberOf(*it, p))
            found.emplace_back(n, *it);
    // Same head: the stamps compare as the names' texts after it, then the numbers.
    const qsizetype at = head.size();
    std::stable_sort(found.begin(), found.end(), [at](const auto& a, const auto& b) {
        const int c = QStringView(a.second).mid(at, 19).compare(QStringView(b.second).mid(at, 19));
        return c != 0 ? c < 0 : a.first < b.first;
    });
    QStringList out;
    for (auto& f : found)
        out << std::move(f.second);
    return out;
}

int versionsToKeep(const QString& maxText) {
    const QString t = maxText.trimmed();
    qsizetype i = 0;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
        ++i;
    bool ok = false;
    const long long v = t.left(qMin<qsizetype>(i, 9)).toLongLong(&ok);
    // Keeping none would delete the copy just made.
    return ok && v >= 1 ? int(v) : 1;
}

QString BackupEngine::versionFolderFor(const QString& source, bool simulated) {
    const CurrentJobRecord& m = program().job();
    const QString folder = versionFolderPath(m.txtversionmapp, source);
    if (spelledFor_ == folder)
        return spelled_;
    spelledFor_ = folder;
    spelled_ = folder;
    // On a disk that takes a name in any letter case for one folder, a source folder renamed in
    // case only keeps its versions in the folder that holds them, by the spelling the disk lists.
    const QString root = withoutEmptyPieces(platform::withoutTrailingSeparator(m.txtversionmapp));
    if (!folder.startsWith(root + '/') || !platform::foldsCase(root, !simulated))
        return spelled_;
    QString at = root;
    const QStringList pieces = folder.mid(root.size()).split('/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        QString piece = pieces[i];
        const platform::FolderLookup names(at);
        bool isFolder = false;
        if (names.presenceOf(QFile::encodeName(piece), isFolder) != platform::Presence::Present) {
            const QString other = names.otherSpelling(piece);
            if (other.isEmpty() || !platform::folderExists(platform::joinPath(at, other))) {
                // Not there yet: the rest is made as the source spells it.
                at = platform::joinPath(at, pieces.mid(i).join('/'));
                break;
            }
            piece = other;
        }
        at = platform::joinPath(at, piece);
    }
    spelled_ = platform::withTrailingSeparator(at);
    return spelled_;
}

namespace {
// The folder of the job's that the version folder `folder` is opened from: the backup folder
// where it lies in it, else the version folder set.
QString versionRoot(const QString& folder) {
    const CurrentJobRecord& m = program().job();
    const QString backup = withoutEmptyPieces(m.txtbackupmapp);
    return platform::isSameOrBelow(folder, backup) ? backup : withoutEmptyPieces(m.txtversionmapp);
}
} // namespace

void BackupEngine::loadVersionNames(const QString& folder, bool simulated) {
    if (versionCacheValid_ && versionFolderCached_ == folder)
        return;
    versionNames_.clear();
    QStringList leftovers;
    try {
        for (const QString& name : platform::listFileNames(folder)) {
            versionNames_.insert(name);
            if (platform::isCopyTemporaryName(name))
                leftovers << name;
        }
    } catch (const RunError&) {
        // A version folder that does not exist yet holds no versions.
    }
    // A version copy killed half-way left its temporary file: the folder is the program's, and is
    // reached as the versions are written, never through a link.
    if (!simulated && !leftovers.isEmpty()) {
        platform::RunError refused;
        if (const auto in = versionFolders_.open(versionRoot(folder), folder, false, refused)) {
            platform::removeLeftoverTemporaries(folder, leftovers, {}, platform::isCopyTemporaryName,
                                                in->fd());
            for (const QString& name : leftovers)
                versionNames_.erase(name);
        }
    }
    versionFolderCached_ = folder;
    versionCacheValid_ = true;
}

bool BackupEngine::versionFolderIsOwn() {
    if (versionFolderOwn_)
        return *versionFolderOwn_;
    using Owner = backuprecord::Finding::Owner;
    versionFolderOwn_ = false;
    const CurrentJobRecord& m = program().job();
    JobFiles::Job job = m.job(program().jobbgruppmapp);
    job.name = progress_.jobName();
    job.id = JobFiles(program().jobbgruppmapp, job.name).readId();
    const QString root = platform::withoutTrailingSeparator(m.txtversionmapp);
    if (job.id.isEmpty() || !root.startsWith('/'))
        return false;
    const platform::OwnTree tree(root);
    const backuprecord::Finding f = backuprecord::judge(
        tree, root, job, {backuprecord::knownJobs(program().programFolder()), 0}, {}, true);
    // A version folder of versions only, made before the record existed, is taken as the job's.
    if (f.owner == Owner::ThisJob) {
        versionFolderOwn_ = true;
    } else if (f.owner == Owner::Empty || f.adoptable()) {
        try {
            backuprecord::write(tree, root, job, true);
            versionFolderOwn_ = true;
        } catch (const RunError& e) {
            const QString text = QStringLiteral("Versionsmappens märkning kunde inte skrivas i %1 (%2).")
                                     .arg(root, e.description.isEmpty() ? platform::errorDescription(e.number)
                                                                        : e.description);
            logLine(QStringLiteral("log.txt"), QStringLiteral("FEL: ") + text);
            progress_.windowLog(QStringLiteral(" FEL! ") + text);
            systemLog(QStringLiteral("FEL! ") + text, true);
            countError();
        }
    }
    return *versionFolderOwn_;
}

bool BackupEngine::versionshantering(const QString& targetPath, int index) {
    return keepVersion(targetPath,
                       index >= 0 && index < int(List3.size()) ? List3[index].source() : List2.value(index));
}

bool BackupEngine::keepVersion(const QString& targetPath, const QString& source) {
    const CurrentJobRecord& m = program().job();
    if (!m.choices.versioning)
        return true;
    versionshantering_använd = true;
    if (!inCopy_)
        versionCacheValid_ = false;
    const bool simulated = progress_.simulated();
    QString folder;
    QString copyName;
    bool made = false;
    try {
        // The old copy as it is, read once, never through a link.
        std::optional<platform::FileInfo> oldInfo;
        const auto old = [&]() -> const platform::FileInfo& {
            if (!oldInfo) {
                platform::checkFault(targetPath);
                oldInfo = platform::fileInfoIn(targetFd(), targetPath);
                if (!oldInfo->exists)
                    platform::throwError(53);
                if (oldInfo->isLink || !oldInfo->isFile)
                    platform::throwError(75);
            }
            return *oldInfo;
        };
        if (!m.txtversion_mb.isEmpty()) {
            if (old().size != 0 && localeNumber(m.txtversion_mb) < megabytes(old().size))
                return true;
        }
        if (!versionedType(targetPath, m.txtversionpattern))
            return true;
        // An empty, relative or root version folder would put the versions into the source
        // folder itself or wherever the program runs.
        const QString setting = platform::withoutTrailingSeparator(m.txtversionmapp);
        if (!setting.startsWith('/') || setting == QLatin1String("/"))
            platform::throwError(76);
        folder = versionFolderFor(source, simulated);
        // A version folder inside the backup folder is the backup's: never written through a link.
        if (!simulated)
            backupFolders().make(folder);
        const QString fileName = platform::lastPiece(targetPath);
        // A copy whose time the disk did not keep is named by the time it stands for.
        const QString stamp = versionStamp(copyTimes().standsFor(targetPath, old().size, old().mtime));
        loadVersionNames(folder, simulated);
        // A version of the same stamp as one there (two saves within a second, a copy put back)
        // gets the next number: no version ever takes another's place.
        int number = 1;
        const auto nextFree = [&] {
            number = nextVersionNumber(versionNames_, fileName, stamp);
            copyName = versionCopyName(fileName, stamp, number);
        };
        nextFree();
        // The version folder's handle, opened from the folder it lies in of the job's: versions are
        // written and old ones deleted through it, never through a link, never into another mount.
        std::shared_ptr<const platform::OwnTree::Folder> into;
        if (!simulated) {
            platform::RunError refused;
            into = versionFolders_.open(versionRoot(folder), folder, true, refused);
            if (!into)
                throw refused;
            static const platform::FileInfo nothing{};
            for (;;) {
                try {
                    // Never over a file of that name: one that came meanwhile is another version.
                    platform::copyKeepTime(targetPath, folder + copyName, {}, {}, nullptr, &nothing,
                                           into->fd());
                    break;
                } catch (const RunError& e) {
                    if (e.number != platform::kTargetChanged || number >= kMostVersionsOfOneStamp)
                        throw;
                    versionNames_.insert(copyName);
                    nextFree();
                }
            }
        }
        made = true;
        if (!simulated)
            versionFolderIsOwn(); // the folder gets the job's record with its first version
        ++versioner_totalt;
        ++versioner_jobb;
        logLine(QStringLiteral("log_filversion.txt"), QStringLiteral("+ ") + folder + copyName);
        if (shortened(fileName))
            logLine(
                QStringLiteral("log_filversion.txt"),
                QStringLiteral("  Versionens namn förkortades, eftersom filsystemet inte tar längre namn: ") +
                    fileName);

        if (!simulated)
            versionNames_.insert(copyName);
        QStringList versions = versionsOf(versionNames_, fileName);
        // The version just made is the newest, whatever its stamp says (a copy put back with an
        // older time): it is never the one pruned.
        if (versions.removeOne(copyName))
            versions << copyName;
        const int keep = versionsToKeep(m.txtversionmax);
        if (!simulated && keep < versions.size() && !versionFolderIsOwn() && !versionPruneRefused_) {
            // Said once per job: the versions are kept, and the user can tell why they grow.
            versionPruneRefused_ = true;
            const QString text =
                QStringLiteral("Gamla filversioner raderades inte, eftersom versionsmappen inte "
                               "är märkt som jobbets: ") +
                platform::withoutTrailingSeparator(m.txtversionmapp);
            logLine(QStringLiteral("log.txt"), QStringLiteral("FEL: ") + text);
            progress_.windowLog(QStringLiteral(" FEL! ") + text);
            systemLog(QStringLiteral("FEL! ") + text, true);
            countError();
        }
        if (!simulated && keep < versions.size() && versionFolderIsOwn()) {
            for (qsizetype i = 0; i + keep < versions.size(); ++i) {
                try {
                    platform::removeFile(folder + versions[i], into->fd());
                } catch (const RunError& e) {
                    if (e.number != 53) // gone already
                        throw;
                }
                versionNames_.erase(versions[i]);
            }
        }
        if (!inCopy_)
            flushLogs();
        return true;
    } catch (const RunError& e) {
        versionCacheValid_ = false;
        countError();
        progress_.windowLog(QStringLiteral(" Fel under versionshantering, ") + folder + targetPath);
        systemLog(QStringLiteral("FEL! Fel under versionshantering, ") + folder + targetPath, true);
        logLine(QStringLiteral("log_err.txt"), QString());
        logLine(QStringLiteral("log_err.txt"),
                QStringLiteral("Fel i versionshantering: Felkod ") + QString::number(e.number) + ' ' +
                    (e.description.isEmpty() ? platform::errorDescription(e.number) : e.description) +
                    QStringLiteral(" (Jobb: ") + progress_.jobName() + ')');
        logLine(QStringLiteral("log_err.txt"), QStringLiteral("Från: ") + targetPath);
        logLine(QStringLiteral("log_err.txt"), QStringLiteral("Till: ") + folder + copyName);
        if (!inCopy_)
            flushLogs();
        return made;
    }
}
