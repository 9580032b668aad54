// The check of a job's backup by the records the run leaves there, before anything is copied.
#include "run/run_driver.h"

#include "core/job_record.h"
#include "core/main_window_services.h"
#include "core/program.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "run/backup_record.h"
#include "run/copy_engine.h"
#include "run/run_status.h"

namespace {
QString filesText(int n) {
    return n == 1 ? QStringLiteral("1 fil") : QStringLiteral("%1 filer").arg(n);
}
// The job's version folder is none of its backup's content.
std::vector<platform::FolderId> notContent(const JobFiles::Job& job) {
    std::vector<platform::FolderId> skip;
    if (const QString v = job.versionFolder.trimmed(); v.startsWith(QLatin1Char('/')))
        if (const platform::FolderId id = platform::folderId(v); !(id == platform::FolderId{}))
            skip.push_back(id);
    return skip;
}
} // namespace

void RunDriver::sayError(const QString& text) {
    view_.countError(true);
    view_.windowLog(QStringLiteral(" FEL! ") + text);
    runstatus::systemLogError(QStringLiteral("FEL! ") + text);
    try {
        appendLog({QStringLiteral("FEL: ") + text});
    } catch (const platform::RunError&) {
        // The window and the program log have it.
    }
}

void RunDriver::refuseMainFolder(const QString& main, const QString& text) {
    e_.refusedMains << main;
    sayError(text);
    jobRefusals_ << text;
}

JobFiles::Job RunDriver::currentTypedJob() const {
    const JobFiles files(program().jobbgruppmapp, mainWindow().currentJobName());
    JobFiles::Job job = job_.job(program().jobbgruppmapp);
    // A job saved before it had an identity gets one now; a simulation writes nothing.
    job.id = plan().simulate ? files.readId() : files.ensureId();
    return job;
}

void RunDriver::checkBackupRecords() {
    using Owner = backuprecord::Finding::Owner;
    const JobFiles::Job job = currentTypedJob();
    const QString name = job.name;
    const platform::OwnTree tree(job.backupFolder);
    const std::vector<platform::FolderId> skip = notContent(job);
    const QStringList mains = job.absolute ? job.mainFolders.mid(0, 1) : job.mainFolders;
    for (const QString& main : mains) {
        const QString root = platform::withoutTrailingSeparator(job.targetRoot(main));
        // A source that holds this job's own backup is the backup disk where the source should be.
        if (backuprecord::folderNames(main, job.id)) {
            refuseMainFolder(main,
                             QStringLiteral("Källmappen innehåller jobbets egen backup (diskarna kan ha "
                                            "bytt plats) och kopierades inte: ") +
                                 main);
            continue;
        }
        const backuprecord::Finding f = backuprecord::judge(tree, root, job, skip);
        switch (f.owner) {
        case Owner::ThisJob:
            e_.ownRoots << root;
            continue;
        case Owner::Missing:
        case Owner::Empty:
            if (job.id.isEmpty() && !plan().simulate) {
                refuseMainFolder(main, QStringLiteral("Jobbets identitet kunde inte sparas, och mappen "
                                                      "kopierades inte: ") +
                                           main);
                continue;
            }
            e_.rootsToRecord << root;
            continue;
        case Owner::Unreadable:
            continue; // the copy and the mirror say what they cannot read
        case Owner::OtherJob:
            refuseMainFolder(main, QStringLiteral("Mappen är backup för ett annat jobb (") +
                                       (f.otherName.isEmpty() ? QStringLiteral("okänt") : f.otherName) +
                                       QStringLiteral(") och användes inte: ") + root);
            continue;
        case Owner::Unrecorded:
            break;
        }
        bool adopt = f.adoptable();
        if (!adopt && plan().kind == RunKind::ByHand) {
            const QString question =
                QStringLiteral("Mappen %1 är inte märkt som backup för jobbet %2 och ser inte ut att vara "
                               "dess backup: den innehåller filer som inte är jobbets kopior (till exempel "
                               "%3).\n\nVill du ändå använda mappen som jobbets backup? Filer där som inte "
                               "finns i källan kan då raderas vid spegling.")
                    .arg(root, name, f.examples.join(QStringLiteral(", ")));
            adopt = program().dialogs.msgBox(question, platform::MsgButtons::YesNo,
                                             platform::MsgIcon::Question) == platform::Answer::Yes;
        }
        if (!adopt) {
            refuseMainFolder(main,
                             QStringLiteral("Mappen är inte jobbets backup (den innehåller %1 som inte är "
                                            "jobbets kopior och saknar jobbets märkning) och användes "
                                            "inte: ")
                                     .arg(filesText(f.sampled - f.copies)) +
                                 root);
            continue;
        }
        if (plan().simulate) {
            e_.ownRoots << root; // taken as the job's; a simulation writes no record
            continue;
        }
        try {
            backuprecord::write(tree, root, job);
            e_.ownRoots << root;
        } catch (const platform::RunError&) {
            refuseMainFolder(main,
                             QStringLiteral("Jobbets märkning kunde inte skrivas i backupen, och mappen "
                                            "användes inte: ") +
                                 root);
        }
    }
}

void RunDriver::writeNewRecords() {
    if (e_.rootsToRecord.isEmpty())
        return;
    const JobFiles::Job job = currentTypedJob();
    if (plan().simulate) {
        e_.ownRoots << e_.rootsToRecord;
        return;
    }
    const platform::OwnTree tree(job.backupFolder);
    for (const QString& root : std::as_const(e_.rootsToRecord)) {
        try {
            // Found empty or missing by the check, and the run has only made folders there since;
            // a record that came meanwhile is not replaced.
            platform::OwnTree::Folder folder;
            if (tree.open(root, folder) != platform::OwnTree::Step::Ok || backuprecord::readIn(folder.fd()))
                continue;
            backuprecord::writeIn(folder.fd(), {job.id, job.name});
            e_.ownRoots << root;
        } catch (const platform::RunError&) {
            // The root was not made (the copy says so); without a record it is not mirrored.
        }
    }
}
