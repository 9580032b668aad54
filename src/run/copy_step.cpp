#include "run/copy_step.h"

#include "platform/listing.h"
#include "platform/paths.h"

#include <QElapsedTimer>
#include <QFile>
#include <climits>
#include <memory>

using platform::RunError;

namespace copystep {
namespace {

const platform::FileInfo kNothing{};

struct Refused {
    Outcome outcome;
    RunError error;
};

bool nameTooLong(const QString& target) {
    return platform::lastPiece(target).toUtf8().size() > NAME_MAX || target.toUtf8().size() >= PATH_MAX;
}

Outcome outcomeOf(const RunError& e, const platform::CopiedSizes& sizes, const QString& target,
                  bool replacing) {
    switch (e.number) {
    case 0:
        return Outcome::Stopped;
    case 61:
        return Outcome::DiskFull;
    case platform::kSourceChanged:
        return Outcome::SourceChanged;
    case platform::kTargetChanged:
        return sizes.nameTaken && !replacing ? Outcome::NameTaken : Outcome::TargetChanged;
    case 75:
        return nameTooLong(target) ? Outcome::NameTooLong : Outcome::Failed;
    default:
        return Outcome::Failed;
    }
}

// One try. Where the old copy must go somewhere first (a version, the trash), the new copy is made
// complete beside it, and only then is the old one dealt with and the new one put in its place.
void attempt(const QString& source, const QString& target, const platform::FileInfo& decidedOn,
             const Policy& policy, bool& versioned, platform::CopiedSizes& sizes) {
    const bool aside = decidedOn.exists && (policy.trashReplaced || (policy.keepVersion && !versioned));
    if (!aside) {
        platform::copyKeepTime(source, target, policy.stop, policy.progress, &sizes, &decidedOn,
                               policy.targetFolder, policy.sourceFolder);
        return;
    }
    const QString pending =
        platform::joinPath(platform::parentPath(target),
                           platform::temporaryName(platform::lastPiece(target), QStringLiteral("ny-")));
    platform::copyKeepTime(source, pending, policy.stop, policy.progress, &sizes, &kNothing,
                           policy.targetFolder, policy.sourceFolder);
    try {
        if (const int fault = platform::faultFor(target, u"#write"))
            platform::throwErrno(fault);
        // A version of a file saved meanwhile does no harm: that file stays, as the steps below see.
        if (policy.keepVersion && !versioned) {
            if (!policy.keepVersion(target))
                throw Refused{Outcome::NotVersioned, {}};
            versioned = true;
        }
        if (policy.trashReplaced) {
            try {
                // Below a backup folder, the entry of the folder that was checked.
                if (policy.targetFolder >= 0)
                    platform::moveToTrashAt(policy.targetFolder,
                                            QFile::encodeName(platform::lastPiece(target)), target,
                                            &decidedOn);
                else
                    platform::moveToTrash(target, &decidedOn);
            } catch (const RunError& e) {
                if (e.number == platform::kTargetChanged)
                    throw;
                throw Refused{Outcome::TrashRefused, e};
            }
            // Nothing stands there now; a file saved since is the user's and stays.
            platform::placeCopy(pending, target, sizes, kNothing, policy.targetFolder);
        } else {
            platform::placeCopy(pending, target, sizes, decidedOn, policy.targetFolder);
        }
    } catch (...) {
        try {
            platform::removeFile(pending, policy.targetFolder);
        } catch (const RunError&) {
        }
        throw;
    }
}

Result copyOnly(const QString& source, const QString& target, const platform::FileInfo& decidedOn,
                const Policy& policy) {
    Result r;
    bool versioned = false;
    for (int round = 0; round < 2; ++round) {
        platform::CopiedSizes sizes;
        try {
            attempt(source, target, decidedOn, policy, versioned, sizes);
            r.outcome = round == 0 ? Outcome::Copied : Outcome::CopiedOnSecondTry;
            r.sizes = sizes;
            return r;
        } catch (const Refused& x) {
            r.outcome = x.outcome;
            r.error = x.error;
            return r;
        } catch (const RunError& e) {
            if (round == 0) {
                r.error = e;
                r.sizes = sizes;
                r.outcome = outcomeOf(e, sizes, target, decidedOn.exists);
            }
            r.triedTwice = round == 1;
            if (round == 1 || !policy.secondTry || r.outcome != Outcome::Failed ||
                (e.number != 70 && e.number != 75))
                return r;
            if (policy.beforeSecondTry)
                policy.beforeSecondTry();
        }
    }
    return r;
}

} // namespace

std::function<bool()> yieldingStop(std::function<void()> yield, std::function<bool()> stopped) {
    // A short copy costs no round of window messages of its own: the caller's loop has them.
    constexpr qint64 kYieldAfterMs = 100;
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    return [since, yield = std::move(yield), stopped = std::move(stopped)] {
        if (yield && since->elapsed() >= kYieldAfterMs)
            yield();
        return stopped();
    };
}

Result copyFile(const QString& source, const QString& target, const platform::FileInfo& decidedOn,
                const Policy& policy) {
    Result r = copyOnly(source, target, decidedOn, policy);
    followUp(r, source, target, policy);
    return r;
}

namespace {
// Where the disk's copy, `other` there, has no source of its spelling (a file renamed in letter
// case) but the source folder holds a second spelling beside `source`: the copy is that of the
// one whose size and time it has, and the other is its twin; where it is neither's, the first
// by name keeps it. True when `source` is the twin, which leaves the copy alone.
bool twinOfAnother(const QString& source, const QString& target, const QString& other, const Policy& policy) {
    const QString folder = platform::parentPath(source);
    const QString name = platform::lastPiece(source);
    const QString twin = platform::FolderLookup(folder).otherSpelling(name);
    if (twin.isEmpty() || twin == other)
        return false;
    const platform::FileInfo theirs = platform::fileInfo(platform::joinPath(folder, twin));
    const platform::FileInfo copy = platform::fileInfoIn(policy.targetFolder, target);
    if (!theirs.isFile || !copy.isFile)
        return false;
    const qint64 standsFor =
        policy.times ? policy.times->standsFor(target, copy.size, copy.mtime) : copy.mtime;
    const auto holds = [&](const platform::FileInfo& f) {
        return f.size == copy.size && platform::timeWithinGrain(standsFor, f.mtime);
    };
    if (holds(platform::fileInfo(source)))
        return false;
    return holds(theirs) || twin < name;
}
} // namespace

void followUp(Result& r, const QString& source, const QString& target, const Policy& policy) {
    const platform::CopiedSizes& sizes = r.sizes;
    if (r.copied() && policy.times) {
        // A copy of a copy stands for the time its original's record holds.
        const qint64 standsFor = policy.sourceIsCopy
                                     ? policy.times->standsFor(source, sizes.source, sizes.sourceTime)
                                     : sizes.sourceTime;
        policy.times->copied(target, sizes.target, sizes.targetTime, standsFor,
                             policy.sourceIsCopy ? platform::timeWithinGrain(sizes.targetTime, standsFor)
                                                 : sizes.timeKept);
        if (policy.flushTimes) {
            try {
                policy.times->flush();
            } catch (const RunError& e) {
                r.timesNotSaved = e;
            }
        }
    }
    // A copy made on the second try is counted among the protected files, without a size check.
    if (r.outcome == Outcome::Copied && policy.sizeCheck != Policy::SizeCheck::None) {
        // Every copy tells both lengths as it ends; the source may be read again, as it is now (one
        // gone since has no length to compare).
        r.sourceLength = sizes.source;
        if (policy.sizeCheck == Policy::SizeCheck::SourceNow) {
            const platform::FileInfo now = platform::fileInfo(source);
            r.sourceLength = now.isFile ? now.size : sizes.target;
        }
        r.sizeDiffers = r.sourceLength != sizes.target;
    }
    if (r.outcome == Outcome::NameTaken && policy.nameCheck) {
        const QString name = platform::lastPiece(source);
        const QString other =
            platform::FolderLookup(policy.targetFolder, platform::parentPath(target)).otherSpelling(name);
        // Two source files that a disk ignoring letter case takes for one: the one there stays, the
        // same one at every run, and this one is not copied.
        if (!other.isEmpty() &&
            platform::fileInfo(platform::joinPath(platform::parentPath(source), other)).isFile) {
            r.takenBy = other;
            return;
        }
        if (!other.isEmpty() && twinOfAnother(source, target, other, policy)) {
            r.takenBy = other;
            return;
        }
        // A file came at that name meanwhile, or an older spelling of this one lies there on a disk
        // that ignores letter case: the caller decides again on what is there now. A name whose
        // status cannot be read (an I/O error) is said as that, not as a file there.
        r.now = platform::fileInfoIn(policy.targetFolder, target);
        r.nowError = r.now.exists ? 0 : platform::statusErrorIn(policy.targetFolder, target);
    }
}

} // namespace copystep
