#include "run/copy_engine.h"

#include "core/module1.h"
#include "core/program.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/parallel.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "platform/vb.h"
#include "run/backup_record.h"

#include <QProgressDialog>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

using platform::RunError;

void RunProgress::yield() {
    platform::doEventsThrottled();
}

void RunProgress::message(int number, const QString& text, const QString& place) {
    Module1::logga_meddelande(number, -1, text, place);
}

void RunProgress::refusal(const QString& text, const QString& place) {
    Module1::logga_meddelande(0, -1, text, place);
}

void RunProgress::showFileOf(int k, int n, const QString& fileName, qint64 bytes) {
    showFile(fileDisplayText(k, n, fileName, bytes));
}

// ---- the engine ---------------------------------------------------------------------------------

namespace {

const QString kLog = QStringLiteral("log.txt");
const QString kLogErr = QStringLiteral("log_err.txt");
const QString kLogEx = QStringLiteral("log_ex.txt");
constexpr double kDialogCopyMb = 50.0;
// New files whose copies may go on while the engine goes ahead to the next files, and their
// bytes: a cancel waits for no more than these, and a big file is copied before the engine goes on.
constexpr qsizetype kCopiesAhead = 128;
constexpr qint64 kBytesAhead = 64 << 20;
// New files handed to a copying thread at once: handing over each small file alone costs as much
// as copying it.
constexpr size_t kBatchFiles = 16;
// Tries of a copy refused for want of open-file handles, 20 ms apart.
constexpr int kHandleWaits = 100;

bool shortOfHandles(const copystep::Result& r) {
    return r.outcome == copystep::Outcome::Failed && r.error.number == 67;
}

const ProgramSettings& settings() {
    return program().settings();
}

// Where a new file's copy goes, nothing may stand: neither a file made meanwhile nor another
// spelling that a disk ignoring letter case takes for its name.
const platform::FileInfo kNoTarget{};

} // namespace

namespace {
using CopyOutcome = copystep::Result;
std::atomic<qsizetype> batchesAlive{0};
} // namespace

struct BackupEngine::CopyBatch {
    CopyBatch() { ++batchesAlive; }
    ~CopyBatch() { --batchesAlive; }
    CopyBatch(const CopyBatch&) = delete;
    CopyBatch& operator=(const CopyBatch&) = delete;
    std::vector<std::pair<QString, QString>> files; // source, target
    // Each target's folder, and each source's folder where its handle is held, open until the copy is done.
    std::vector<std::shared_ptr<const platform::OwnTree::Folder>> into;
    std::vector<std::shared_ptr<const platform::HeldFolder>> from;
    std::vector<CopyOutcome> outcomes; // written by the copying thread
    std::promise<void> finished;       // set by the copying thread
    std::shared_future<void> done;
    bool handedOut = false;
};

qsizetype BackupEngine::copyBatchesAlive() {
    return batchesAlive;
}

struct BackupEngine::PendingCopy {
    QString source, target;
    QString folder; // the target's folder, ending in '/'
    qint64 size = 0;
    qint64 mtime = 0;
    int index = 0;
    std::shared_ptr<const platform::OwnTree::Folder> into;
    std::shared_ptr<const platform::HeldFolder> from;
    std::shared_ptr<CopyBatch> batch;
    size_t slot = 0; // in batch
};

BackupEngine::BackupEngine(RunProgress& progress)
    : progress_(progress), pendingLogs_(program().programFolder()), copyTimes_(program().programFolder()) {}

bool BackupEngine::bigCopyWithDialog(qint64 bytes) const {
    return megabytes(bytes) > kDialogCopyMb && settings().chkvisafilecopy && progress_.windowVisible();
}

bool BackupEngine::excludedQuietly(const platform::FileEntry& f, const QString& source) const {
    const CurrentJobRecord& m = program().job();
    try {
        return excludedBySize(f.size, m.txtexmb) || excludedByType(source, m.txtexpattern) ||
               excludedByName(f.name, m.txtexfiler);
    } catch (const RunError&) {
        return true; // a bad size limit: the copy rule reports it in the files' order
    }
}

void BackupEngine::copyNew(const QString& source, const QString& target, const platform::FileEntry& f,
                           int index) {
    // Each target folder a copy waits in holds a handle: under a low limit of open files, the
    // copies before wait to be done rather than one more folder's copies fail for want of one.
    const bool newFolder = copies_.empty() || copies_.back().into != targetFolder_;
    if (newFolder) {
        while (!booking_ && !copies_.empty() && foldersAhead_ >= platform::HeldFolder::bound())
            bookCopies(qsizetype(copies_.size()) - 1);
        ++foldersAhead_;
    }
    if (!openBatch_)
        openBatch_ = std::make_shared<CopyBatch>();
    openBatch_->files.emplace_back(source, target);
    openBatch_->into.push_back(targetFolder_);
    openBatch_->from.push_back(sourceFolder_);
    copies_.push_back(PendingCopy{source, target, platform::parentPath(target) + '/', f.size, f.mtime, index,
                                  targetFolder_, sourceFolder_, openBatch_, openBatch_->files.size() - 1});
    bytesAhead_ += f.size;
    if (openBatch_->files.size() >= kBatchFiles || bytesAhead_ > kBytesAhead)
        handOutBatch();
    // The counters and logs keep up with the copies done, and this thread stays no more than
    // kCopiesAhead files (kBytesAhead bytes) ahead of them: a cancel waits for little.
    bookCopies(kCopiesAhead);
}

void BackupEngine::handOutBatch() {
    if (!openBatch_)
        return;
    if (!copyPool_) {
        const int threads = platform::fileSystemThreads();
        copyPool_ = std::make_unique<platform::TaskPool>(threads, 2 * threads);
    }
    std::shared_ptr<CopyBatch> b = std::move(openBatch_);
    openBatch_.reset();
    b->outcomes.resize(b->files.size());
    b->done = b->finished.get_future().share();
    b->handedOut = true;
    // The thread touches nothing but the batch's own names and outcomes. The task holds the
    // batch only until it has run; the batch never holds the task (a packaged task kept in its
    // future would hold the batch, and every file's names with it, until the program ends).
    copystep::Policy policy;
    policy.secondTry = !settings().chkaldrigapi;
    policy.stop = [stop = stopCopies_] { return stop->load(); };
    copyPool_->submit([b, policy]() mutable {
        try {
            for (size_t i = 0; i < b->files.size(); ++i) {
                if (policy.stop()) {
                    b->outcomes[i].outcome = copystep::Outcome::Stopped;
                    continue;
                }
                policy.targetFolder = b->into[i] ? b->into[i]->fd() : -1;
                policy.sourceFolder = b->from[i] ? b->from[i]->fd() : -1;
                b->outcomes[i] = copystep::copyFile(b->files[i].first, b->files[i].second, kNoTarget, policy);
                // Short of handles for a moment (the read-ahead holds some): the copy waits for one.
                for (int wait = 0; wait < kHandleWaits && shortOfHandles(b->outcomes[i]) && !policy.stop();
                     ++wait) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    b->outcomes[i] =
                        copystep::copyFile(b->files[i].first, b->files[i].second, kNoTarget, policy);
                }
                b->from[i].reset(); // the source's folder stays held by its booking alone
            }
        } catch (...) {
            b->finished.set_exception(std::current_exception());
            return;
        }
        b->finished.set_value();
    });
}

void BackupEngine::bookCopies(qsizetype leave) {
    if (booking_)
        return; // a log flushed while a copy is booked: the copies after it wait their turn
    booking_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{booking_};
    while (!copies_.empty()) {
        const CopyBatch& front = *copies_.front().batch;
        if (qsizetype(copies_.size()) <= leave && bytesAhead_ <= kBytesAhead &&
            (!front.handedOut || front.done.wait_for(std::chrono::seconds(0)) != std::future_status::ready))
            return;
        if (!front.handedOut)
            handOutBatch(); // the copy waited for is among the last, not handed out yet
        PendingCopy c = std::move(copies_.front());
        copies_.pop_front();
        bytesAhead_ -= c.size;
        if (copies_.empty() || copies_.front().into != c.into)
            --foldersAhead_;
        // A big file copied meanwhile keeps the window answering, and a stop ends it.
        while (c.batch->done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            progress_.yield();
            if (progress_.cancelled())
                stopCopies_->store(true);
        }
        c.batch->done.get();
        CopyOutcome& o = c.batch->outcomes[c.slot];
        if (copiesStopped_) {
            // The disk filled up at an earlier file: the run ends there, as if this file had
            // never been reached, so a new copy made meanwhile is taken away again; only when
            // what lies there is that copy (a file the user put there meanwhile stays).
            const int fd = c.into ? c.into->fd() : -1;
            const platform::FileInfo fi =
                o.copied() ? platform::fileInfoIn(fd, c.target) : platform::FileInfo{};
            if (fi.isFile && !fi.isLink && fi.size == o.sizes.target && fi.mtime == o.sizes.targetTime) {
                try {
                    platform::removeFile(c.target, fd);
                } catch (const RunError&) {
                }
            }
            continue;
        }
        // What follows the copy (its time recorded, a name taken looked at again) is done here, on
        // the record's thread, in the copy's own folders.
        std::swap(targetFolder_, c.into);
        std::swap(sourceFolder_, c.from);
        copystep::Policy follow;
        followUpPolicy(follow, c.source);
        copystep::followUp(o, c.source, c.target, follow);
        booked(o, platform::FileEntry{platform::lastPiece(c.target), c.size, c.mtime, false}, c.source,
               c.target, c.index, false, false);
        std::swap(targetFolder_, c.into);
        std::swap(sourceFolder_, c.from);
        copiesStopped_ = o.outcome == copystep::Outcome::DiskFull;
    }
    copiesStopped_ = false;
}

void BackupEngine::keepRefreshRead(const QString& folder, platform::FolderFiles&& seen) {
    // Its entries serve the passes after the count, as the count's own reading would: every
    // folder's, as the refresh holds them all for the count anyway, and a listing spared costs
    // more than the entries kept.
    if (const std::shared_ptr<platform::KeptListing> read = std::move(seen.listing); read) {
        read->id = seen.id;
        keptListings_.keep(folder, std::move(*read));
    }
    refreshRead_.insert(platform::withoutTrailingSeparator(folder), std::move(seen));
}

const platform::FolderFiles* BackupEngine::refreshRead(const QString& folder, const QString& pattern) const {
    const auto it = refreshRead_.constFind(platform::withoutTrailingSeparator(folder));
    return it != refreshRead_.constEnd() && it->pattern == pattern ? &*it : nullptr;
}

BackupEngine::~BackupEngine() {
    try {
        flushLogs();
    } catch (...) {
    }
}

void BackupEngine::resetRun() {
    kopierade_totalt = genomsökta_totalt = nya_totalt = ändrade_totalt = skyddade_totalt = 0;
    exkluderade_totalt = misslyckade_totalt = fel_filstorlek_totalt = versioner_totalt = 0;
    mb_kopierat = 0;
    versionshantering_använd = false;
    antalfel = 0;
    imgerr = false;
    List2.clear();
    List3.clear();
    listsaknadenhet.clear();
    refusedJobs = 0;
    listerror.clear();
    unreadableNamed_.clear();
    refreshRead_.clear();
    keptListings_.clear();
    unsavedRefreshes.clear();
    copyTimes_ = CopyTimes(program().programFolder()); // read again at the run's first copy
    recordsNotSaved_.clear();
    startJob();
}

void BackupEngine::jobLoaded(int row) {
    if (const auto it = unsavedRefreshes.find(row); it != unsavedRefreshes.end())
        program().job().listmappar = it->second;
}

void BackupEngine::startJob() {
    kopierade_jobb = fel_jobb = versioner_jobb = 0;
    fel_i_jobbet = false;
    refusedMains.clear();
    ownRoots.clear();
    rootsToRecord.clear();
    versionFolderOwn_.reset();
    versionPruneRefused_ = false;
}

void BackupEngine::countError(bool showImage) {
    fel_i_jobbet = true;
    ++antalfel;
    ++fel_jobb;
    if (showImage)
        imgerr = true;
    progress_.countersChanged();
}

void BackupEngine::takeBackError(int n) {
    antalfel -= n;
    fel_jobb -= n;
    progress_.countersChanged();
}

void BackupEngine::progressUpdate() {
    // A copy booked while the next folder is under way counts in that folder's bar: never past it.
    folderSteps_ = std::min(folderSteps_ + 1, folderFiles_);
    progress_.folderBar(folderSteps_, folderFiles_);
    progress_.totalBar(genomsökta_totalt, filtotal);
}

void BackupEngine::countCopied(const QString& mark, const QString& target, qint64 bytes) {
    ++kopierade_totalt;
    ++kopierade_jobb;
    mb_kopierat += megabytes(bytes);
    progress_.countersChanged();
    progressUpdate();
    logLine(kLog, mark + target);
}

void BackupEngine::followUpPolicy(copystep::Policy& policy, const QString& source) {
    policy.targetFolder = targetFd();
    policy.times = &copyTimes(); // written with the logs
    policy.nameCheck = true;
    // The run log grows while it is copied.
    if (!progress_.simulated() && settings().chkfilstorlek && source != program().path(kLog))
        policy.sizeCheck = copystep::Policy::SizeCheck::AsCopied;
}

// Copies one file in a real run. A replaced file's new copy is made complete first; only then is
// the old one versioned and sent to the trash, and the new copy takes its name. When no version
// could be made, or the trash refused the old one, the old target stays.
copystep::Result BackupEngine::copyOne(const QString& source, const QString& target, qint64 bytes,
                                       const platform::FileInfo& decidedOn, int index) {
    const ProgramSettings& s = settings();
    copystep::Policy policy;
    followUpPolicy(policy, source);
    policy.sourceFolder = sourceFd();
    policy.secondTry = !s.chkaldrigapi;
    policy.beforeSecondTry = [this] { progress_.busy(false); };
    if (decidedOn.exists) {
        policy.trashReplaced = s.chkpapperskorg_ersatta;
        policy.keepVersion = [this, index](const QString& t) { return versionshantering(t, index); };
    }
    if (!bigCopyWithDialog(bytes)) {
        // Between blocks the window answers, and a stop, a pause or a close is honoured.
        policy.stop =
            copystep::yieldingStop([this] { progress_.yield(); }, [this] { return progress_.cancelled(); });
        return copystep::copyFile(source, target, decidedOn, policy);
    }
    // The big-file copy shows its progress and can be cancelled; a cancelled copy leaves no file.
    QProgressDialog dlg(QStringLiteral("Kopierar ") + platform::lastPiece(source), QStringLiteral("Avbryt"),
                        0, 1000);
    dlg.setObjectName(QStringLiteral("kopieringsdialog"));
    dlg.setWindowTitle(QStringLiteral("Tamrel Backup"));
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.setMinimumDuration(0);
    dlg.show();
    policy.stop = [&] {
        platform::doEventsThrottled();
        return dlg.wasCanceled() || progress_.cancelled();
    };
    policy.progress = [&](qint64 done) { dlg.setValue(bytes > 0 ? int(done * 1000 / bytes) : 1000); };
    copystep::Result r = copystep::copyFile(source, target, decidedOn, policy);
    if (r.outcome == copystep::Outcome::Stopped && dlg.wasCanceled()) {
        r.outcome = copystep::Outcome::Failed;
        r.error = RunError{18, QStringLiteral("Kopieringen avbröts")};
    }
    return r;
}

void BackupEngine::booked(const copystep::Result& r, const platform::FileEntry& f, const QString& source,
                          const QString& target, int index, bool replaced, bool again) {
    using copystep::Outcome;
    try {
        switch (r.outcome) {
        case Outcome::Copied:
            ++(replaced ? ändrade_totalt : nya_totalt);
            countCopied(replaced ? QStringLiteral("  ") : QStringLiteral("+ "), target, f.size);
            if (r.sizeDiffers) {
                ++fel_filstorlek_totalt;
                countError();
                reportSizeError(copystep::kSizeDiffers, source, r.sourceLength, target, r.sizes.target);
            }
            timeNotKept(source, target, r.sizes);
            break;
        case Outcome::CopiedOnSecondTry:
            ++skyddade_totalt;
            countCopied(QStringLiteral("* "), target, f.size);
            timeNotKept(source, target, r.sizes);
            break;
        case Outcome::NameTaken:
            nameTaken(r, f, source, target, index, again);
            return;
        case Outcome::NotVersioned: // said by the versioning: the old target stays
            break;
        case Outcome::Stopped: // the run ends: not copied, and nothing to say of it
            progress_.busy(false);
            return;
        default:
            handleCopyError(r.error, source, target, r.triedTwice);
            return;
        }
        progress_.busy(false);
        ++genomsökta_totalt;
    } catch (const RunError& e) {
        handleCopyError(e, source, target);
    }
}

CopyTimes& BackupEngine::copyTimes() {
    if (!copyTimes_.loaded())
        copyTimes_.load();
    copyTimes_.keepBelow(program().job().txtbackupmapp); // the record on the job's backup disk
    return copyTimes_;
}

void BackupEngine::timeNotKept(const QString& source, const QString& target,
                               const platform::CopiedSizes& sizes) {
    if (sizes.timeKept)
        return;
    // The copy carries the time it was made: said, and never taken for the file's own later.
    countError();
    logLine(kLogErr, QString());
    logLine(kLogErr, QStringLiteral("FEL: filens ändringstid kunde inte behållas på backupdisken. (Jobb: ") +
                         progress_.jobName() + ')');
    logLine(kLogErr, QStringLiteral("Från: ") + source);
    logLine(kLogErr, QStringLiteral("Till: ") + target);
    progress_.windowLog(QStringLiteral(" FEL: filens ändringstid kunde inte behållas på backupdisken: ") +
                        target);
    systemLog(QStringLiteral("FEL! Filens ändringstid kunde inte behållas på backupdisken: ") + target, true);
}

void BackupEngine::copyByRule(const platform::FileEntry& f, const QString& source, const QString& target,
                              int index, platform::FolderLookup::Kind kind, const platform::FileEntry& t,
                              bool again) {
    using Kind = platform::FolderLookup::Kind;
    const bool simulated = progress_.simulated();
    try {
        // A link where a copy belongs is no copy: it goes as a link (what it leads to stays as it
        // is), and the copy is made as a new one.
        if (kind == Kind::Link && !simulated) {
            if (!writableTarget())
                return;
            platform::removeFile(target, targetFd());
        }
        const bool exists = kind == Kind::File;
        // A copy whose time the disk did not keep stands for its source's time (one hash lookup).
        const std::optional<qint64> recorded =
            exists ? copyTimes().recordedSourceTime(target, t.size, t.mtime) : std::nullopt;
        const CopyDecision d =
            exists ? decideCopy(f.mtime, f.size, t.mtime, t.size, recorded) : CopyDecision::New;
        if (d == CopyDecision::Unchanged) {
            progressUpdate();
            progress_.busy(false);
            ++genomsökta_totalt;
            return;
        }
        const bool replaced = d == CopyDecision::Replace;
        if (replaced) {
            // The size tells a change the time does not: copied, and said where the user asked.
            const ProgramSettings& s = settings();
            if (!simulated && s.chkfilstorlek && s.chkfilstorlek2 && f.size != t.size &&
                f.mtime == recorded.value_or(t.mtime)) {
                ++fel_filstorlek_totalt;
                countError();
                reportSizeError(
                    QStringLiteral("En konflikt mellan filer med samma tidsstämpel men olika filstorlek."),
                    source, f.size, target, t.size);
            }
        }
        if (simulated) {
            const QString mark = replaced ? QString() : QStringLiteral("+ ");
            if (replaced)
                versionshantering(target, index);
            simKällor << mark + source;
            simMål << mark + target;
            ++(replaced ? ändrade_totalt : nya_totalt);
            countCopied(replaced ? QStringLiteral("  ") : QStringLiteral("+ "), target, f.size);
            progress_.busy(false);
            ++genomsökta_totalt;
            return;
        }
        if (!writableTarget())
            return;
        // The copy replaces only the file decided on, as it is now.
        platform::FileInfo decidedOn = replaced ? platform::fileInfoIn(targetFd(), target) : kNoTarget;
        if (replaced && !decidedOn.exists)
            decidedOn = platform::FileInfo{true, true, false, false, t.size, t.mtime}; // unreadable now
        booked(copyOne(source, target, f.size, decidedOn, index), f, source, target, index, replaced, again);
    } catch (const RunError& e) {
        handleCopyError(e, source, target);
    }
}

void BackupEngine::nameTaken(const copystep::Result& r, const platform::FileEntry& f, const QString& source,
                             const QString& target, int index, bool again) {
    if (!r.takenBy.isEmpty()) {
        progress_.busy(false);
        ++genomsökta_totalt;
        ++misslyckade_totalt;
        countError();
        const QString taken = platform::joinPath(platform::parentPath(target), r.takenBy);
        logLine(kLogErr, QString());
        logLine(kLogErr, QStringLiteral("FEL: backupdisken skiljer inte på stora och små bokstäver: ") +
                             f.name + QStringLiteral(" kopierades inte, eftersom ") + r.takenBy +
                             QStringLiteral(" har samma namn där. (Jobb: ") + progress_.jobName() + ')');
        logLine(kLogErr, QStringLiteral("Från: ") + source);
        logLine(kLogErr, QStringLiteral("Till: ") + taken);
        progress_.windowLog(QStringLiteral(" FEL: samma namn på backupdisken som ") + taken +
                            QStringLiteral(": ") + source);
        systemLog(QStringLiteral("FEL! Samma namn på backupdisken som ") + taken + QStringLiteral(": ") +
                      source,
                  true);
        return;
    }
    if (!again && r.now.isFile && !r.now.isLink) {
        copyByRule(f, source, target, index, platform::FolderLookup::Kind::File,
                   platform::FileEntry{f.name, r.now.size, r.now.mtime, false}, true);
        return;
    }
    handleCopyError(platform::runErrorFromErrno(r.nowError ? r.nowError : EEXIST), source, target);
}

void BackupEngine::file_copy(int index, FolderRead& read) {
    if (index < 0 || index >= int(List3.size()) || List3[index].filtered)
        return;
    if (!progress_.cancelled())
        stopCopies_->store(false);
    const FolderPair pair = List3[index].withPaths();
    if (leftOutAsTwin(pair))
        return;
    const bool simulated = progress_.simulated();
    const bool hideFiltered = settings().chkdöljfilterilogg;
    const QString job = QStringLiteral(" (Jobb: ") + progress_.jobName() + ')';
    versionCacheValid_ = false;
    struct InCopy {
        BackupEngine& e;
        explicit InCopy(BackupEngine& engine) : e(engine) { e.inCopy_ = true; }
        ~InCopy() {
            e.inCopy_ = false;
            e.copyPair_ = nullptr;
            e.sourceFiles_ = nullptr;
            e.sourceFolder_.reset();
        }
    } inCopy(*this);
    // The copies open their sources through the folder's handle, as it was read.
    sourceFolder_ = std::move(read.held);

    // Copies still going on into this folder, or out of a folder they go into, are done first.
    if (std::any_of(copies_.begin(), copies_.end(), [&](const PendingCopy& c) {
            return c.folder == pair.target() || c.folder == pair.source();
        }))
        bookCopies(0);
    if (!readErrorsSaid(pair, read))
        return;
    leaveOutOwnFiles(pair, read);
    std::vector<platform::FileEntry>& files = read.files;
    const int n = int(files.size());
    if (n == 0) {
        progress_.folderBar(0, 0);
        flushUnlessHeld();
        return;
    }
    folderSteps_ = 0;
    folderFiles_ = n;
    progress_.folderBar(0, n);

    std::optional<platform::FolderLookup> lookup;
    if (!beginTarget(pair, read, simulated, lookup)) {
        progress_.folderBar(0, 0);
        flushUnlessHeld();
        return;
    }
    using Kind = platform::FolderLookup::Kind;
    auto look = [&](int i, platform::FileEntry& t) {
        if (pair.made)
            return Kind::None;
        if (read.looked) {
            t = read.targets[size_t(i)].second;
            return read.targets[size_t(i)].first;
        }
        return lookup ? lookup->look(files[size_t(i)].name, t)
                      : platform::lookIn(targetFd(), files[size_t(i)].name, t);
    };
    // The program's own folder is written while the run goes on (its logs and settings): its
    // files are copied here, between such writes, never beside them.
    const bool pipelined =
        logsHeld_ && !simulated && !platform::isSameOrBelow(pair.source(), program().programFolder());

    // Made once: each file's paths are these and its name.
    const QString sourcePrefix = pair.source(), targetPrefix = pair.target();
    bool cancelled = false;
    for (int i = 0; i < n; ++i) {
        progress_.yield();
        if (progress_.cancelled()) {
            cancelled = true;
            break;
        }
        const platform::FileEntry& f = files[i];
        const QString source = sourcePrefix + f.name;
        const QString target = targetPrefix + f.name;
        progress_.showFileOf(i + 1, n, f.name, f.size);
        progress_.yield();
        progress_.showTargetFolder(targetPrefix);

        // A new file of an ordinary folder is copied on another thread while this one goes on
        // to the next files; what follows its copy is done in the files' order (bookCopies).
        platform::FileEntry t;
        bool looked = false;
        Kind kind = Kind::None;
        if (pipelined && !f.refused && !bigCopyWithDialog(f.size) && !excludedQuietly(f, source)) {
            kind = look(i, t);
            looked = true;
            if (kind == Kind::None) {
                if (!writableTarget())
                    break;
                progress_.busy(true);
                copyNew(source, target, f, index);
                continue;
            }
        }
        // Everything else is done in the files' order, after the copies before it; a full disk
        // among them ends the run before this file, as it would have without them.
        bookCopies(0);
        if (progress_.cancelled()) {
            cancelled = true;
            break;
        }

        if (f.refused) {
            refusedName(source, job);
            continue;
        }
        if (filteredOut(f, source, target, hideFiltered))
            continue;
        progress_.busy(true);
        if (!looked)
            kind = look(i, t);
        copyByRule(f, source, target, index, kind, t);
        if (targetFailed_)
            break;
    }
    if (!cancelled)
        progress_.showFile(QString());
    versionCacheValid_ = false;
    flushUnlessHeld();
}

bool BackupEngine::readErrorsSaid(const FolderPair& pair, const FolderRead& read) {
    if (read.error) {
        // The copies before come first, and a full disk among them ends the run before this.
        bookCopies(0);
        if (progress_.cancelled())
            return false;
        // The folder could not be read: one error for the folder, and on with the next.
        reportUnreadable(*read.error, pair.source(), pair.target());
        return false;
    }
    if (!read.unreadable.empty()) {
        // Files whose status cannot be read are errors of their own, in the files' order after
        // the copies before them; the folder's other files are copied all the same.
        bookCopies(0);
        if (progress_.cancelled())
            return false;
        for (const platform::UnreadableEntry& u : read.unreadable)
            reportUnreadable(platform::runErrorFromErrno(u.error), pair.source() + u.name,
                             pair.target() + u.name);
    }
    return true;
}

void BackupEngine::leaveOutOwnFiles(const FolderPair& pair, FolderRead& read) {
    std::vector<platform::FileEntry>& files = read.files;
    // A copy of this program killed while it wrote into this folder (a restore writes into the
    // source folders) left its temporary file here: no file of the user's, so never backed up,
    // but named in the log.
    size_t kept = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const platform::FileEntry& f = files[i];
        // A backup's record names the backup it lies in; a copy elsewhere would claim that backup,
        // and one of another letter case would take the record's place on a disk that ignores case.
        if (backuprecord::isRecordNameAnyCase(f.name)) {
            recordNamedEntry(pair.source() + f.name);
            continue;
        }
        // A file of the user's whose copy would land on the record of unkept times: named, and the
        // record stays the program's.
        if (CopyTimes::isRecord(pair.target(), f.name, program().job().txtbackupmapp)) {
            ownNameTaken(pair.source() + f.name, pair.target() + f.name);
            continue;
        }
        if (platform::isCopyTemporaryName(f.name)) {
            const platform::FileInfo fi = platform::fileInfo(pair.source() + f.name);
            if (fi.isFile && !fi.isLink) {
                logLine(kLogEx, QStringLiteral("- Programmets temporära fil hoppades över: ") +
                                    pair.source() + f.name);
                continue;
            }
        }
        if (kept != i) {
            files[kept] = std::move(files[i]);
            if (!read.targets.empty())
                read.targets[kept] = std::move(read.targets[i]);
        }
        ++kept;
    }
    files.resize(kept);
    if (!read.targets.empty())
        read.targets.resize(kept);
}

void BackupEngine::recordNamedEntry(const QString& source) {
    // A record copied back with the files (a restore by hand) is the program's, not the user's.
    if (backuprecord::isRecordFileAt(source)) {
        logLine(kLog, QStringLiteral("- En backups märkning i källan kopierades inte: ") + source);
        return;
    }
    ++misslyckade_totalt;
    countError();
    const QString text = QStringLiteral("Namnet är Tamrel Backups eget och kopierades inte: ") + source +
                         QStringLiteral(". Byt namn för att få med det i backupen.");
    logLine(kLog, QStringLiteral("FEL: ") + text);
    progress_.windowLog(QStringLiteral(" FEL! ") + text);
    systemLog(QStringLiteral("FEL! ") + text, true);
}

void BackupEngine::ownNameTaken(const QString& source, const QString& target) {
    ++misslyckade_totalt;
    countError();
    logLine(kLogErr, QString());
    logLine(kLogErr, QStringLiteral("FEL: filen har samma namn som programmets egen fil i backupmappen och "
                                    "kopierades inte. (Jobb: ") +
                         progress_.jobName() + ')');
    logLine(kLogErr, QStringLiteral("Från: ") + source);
    logLine(kLogErr, QStringLiteral("Till: ") + target);
    systemLog(QStringLiteral("FEL! Filen har samma namn som programmets egen fil i backupmappen: ") + source,
              true);
    progressUpdate();
}

void BackupEngine::refusedName(const QString& source, const QString& job) {
    ++misslyckade_totalt;
    countError();
    logLine(kLogErr, QString());
    logLine(kLogErr, QStringLiteral("FEL: filnamnet innehåller otillåtna tecken.") + job);
    logLine(kLogErr, QStringLiteral("Filnamn: ") + source);
    systemLog(QStringLiteral("FEL! Filnamnet innehåller otillåtna tecken: ") + source, true);
    progressUpdate();
}

bool BackupEngine::filteredOut(const platform::FileEntry& f, const QString& source, const QString& target,
                               bool hideFiltered) {
    const CurrentJobRecord& m = program().job();
    try {
        QString excluded;
        if (excludedBySize(f.size, m.txtexmb))
            excluded = QStringLiteral("- Exkluderad filstorlek: ") + source + QStringLiteral(" (") +
                       platform::Format(megabytes(f.size), QStringLiteral("#.##")) + QStringLiteral(" MB)");
        else if (excludedByType(source, m.txtexpattern))
            excluded = QStringLiteral("- Exkluderad filtyp: ") + source;
        else if (excludedByName(f.name, m.txtexfiler))
            excluded = QStringLiteral("- Exkluderat filnamn: ") + source;
        if (excluded.isEmpty())
            return false;
        if (!hideFiltered)
            logLine(kLogEx, excluded);
        ++genomsökta_totalt;
        ++exkluderade_totalt;
        progressUpdate();
        return true;
    } catch (const RunError& e) {
        handleCopyError(e, source, target);
        return true;
    }
}
