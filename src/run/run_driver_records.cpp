// The check of a job's backup by the records the run leaves there, before anything is copied.
#include "run/run_driver.h"

#include "core/job_record.h"
#include "core/main_window_services.h"
#include "core/program.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/real_folders.h"
#include "run/backup_record.h"
#include "run/copy_engine.h"
#include "run/run_status.h"

namespace {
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
    e_.refuseMain(main);
    sayError(text);
    jobRefusals_ << text;
}

JobFiles::Job RunDriver::currentTypedJob() const {
    const JobFiles files(program().jobbgruppmapp, mainWindow().currentJobName());
    JobFiles::Job job = job_.job(program().jobbgruppmapp);
    // A job saved before it had an identity gets one now; a simulation writes nothing. One whose
    // identity cannot be read gets none (throws): its records would no longer name it.
    job.id = files.readIdChecked();
    if (job.id.isEmpty() && !plan().simulate)
        job.id = files.ensureId();
    return job;
}

namespace {
QString causeOf(const platform::RunError& e) {
    return e.description.isEmpty() ? platform::errorDescription(e.number) : e.description;
}
QString examplesText(const QStringList& examples, int count) {
    if (examples.isEmpty())
        return {};
    return QStringLiteral(" (%1%2)").arg(examples.join(QStringLiteral(", ")),
                                         count > examples.size() ? QStringLiteral(", …") : QString());
}
// What a look at the folder found, for the question and the log: the files it would lose.
QString foundText(const backuprecord::Sample& s) {
    QString t = QStringLiteral("av %1 %2 filer är %3 lika med källans")
                    .arg(s.sampled)
                    .arg(s.whole ? QStringLiteral("") : QStringLiteral("undersökta"))
                    .arg(s.equal);
    t.replace(QStringLiteral("  "), QStringLiteral(" "));
    if (s.replaced > 0)
        t += QStringLiteral(", %1 skulle ersättas av källans%2")
                 .arg(s.replaced)
                 .arg(examplesText(s.replacedExamples, s.replaced));
    if (s.absent > 0)
        t += QStringLiteral(", %1 finns inte i källan och skulle raderas vid spegling%2")
                 .arg(s.absent)
                 .arg(examplesText(s.absentExamples, s.absent));
    return t;
}
// Whose the record says the folder is, where it says anything.
QString recordText(const backuprecord::Finding& f) {
    if (f.stale)
        return QStringLiteral(" Mappen är märkt som jobbets backup men innehåller inte längre jobbets "
                              "kopior.");
    if (f.recorded)
        return QStringLiteral(" Mappen är märkt som backup för ett jobb som inte finns här (%1), till "
                              "exempel ett jobb som gjorts om.")
            .arg(f.recordName.isEmpty() ? QStringLiteral("okänt") : f.recordName);
    return {};
}
const QString kWayOut = QStringLiteral(" Om mappen är jobbets backup: kör jobbet en gång manuellt och svara "
                                       "\"Ja\" på frågan om mappen.");
} // namespace

bool RunDriver::askToAdopt(const QString& root, const QString& name, const backuprecord::Finding& f) {
    const QString question =
        QStringLiteral("Mappen %1 är inte märkt som backup för jobbet %2 och ser inte helt ut att vara dess "
                       "backup: %3.%4\n\nJa: mappen blir jobbets backup. Filer där som inte finns i källan "
                       "raderas vid spegling, och filer som skiljer sig från källans ersätts.\nNej: mappen "
                       "lämnas orörd och används inte.")
            .arg(root, name, foundText(f.found), recordText(f));
    return program().dialogs.msgBox(question, platform::MsgButtons::YesNo, platform::MsgIcon::Question, {},
                                    platform::Answer::No) == platform::Answer::Yes;
}

bool RunDriver::writeRecord(const platform::OwnTree& tree, const QString& main, const QString& root,
                            const JobFiles::Job& job) {
    try {
        backuprecord::write(tree, root, job);
        return true;
    } catch (const platform::RunError& e) {
        refuseMainFolder(main,
                         QStringLiteral("Jobbets märkning kunde inte skrivas i backupmappen %1 (%2), och "
                                        "mappen användes inte.")
                             .arg(root, causeOf(e)));
        return false;
    }
}

void RunDriver::checkBackupRecords() {
    using Owner = backuprecord::Finding::Owner;
    const JobFiles::Job plain = job_.job(program().jobbgruppmapp);
    const QStringList mains = plain.rootedMainFolders();
    JobFiles::Job job;
    try {
        job = currentTypedJob();
    } catch (const platform::RunError& e) {
        // One line for the job; every main folder is left out.
        for (const QString& main : mains.mid(1))
            e_.refuseMain(main);
        refuseMainFolder(
            mains.value(0),
            QStringLiteral("Jobbets identitet kunde inte läsas (%1: %2), och jobbet kördes inte. "
                           "Kontrollera filen och kör jobbet igen.")
                .arg(JobFiles(program().jobbgruppmapp, mainWindow().currentJobName())
                         .path(JobFiles::kIdentity),
                     causeOf(e)));
        return;
    }
    if (job.id.isEmpty() && !plan().simulate) {
        for (const QString& main : mains)
            refuseMainFolder(main, QStringLiteral("Jobbets identitet kunde inte sparas, och mappen "
                                                  "kopierades inte: ") +
                                       main);
        return;
    }
    const QString name = job.name;
    const platform::OwnTree tree(job.backupFolder);
    const std::vector<platform::FolderId> skip = notContent(job);
    const backuprecord::Known known{
        backuprecord::knownJobs(program().programFolder()),
        backuprecord::lastRunOf(program().jobbgruppmapp, mainWindow().currentJobName())};
    for (const QString& main : mains) {
        const QString root = platform::withoutTrailingSeparator(job.targetRoot(main));
        const backuprecord::Finding f = backuprecord::judge(tree, root, job, known, skip);
        // A source that holds this job's record, over a backup that lacks it: the backup disk
        // where the source should be. A record copied back with the files is none of that.
        if (f.owner == Owner::Unrecorded && !f.stale && backuprecord::folderNames(main, job.id)) {
            refuseMainFolder(
                main, QStringLiteral("Källmappen innehåller jobbets egen backup (diskarna kan ha "
                                     "bytt plats) och kopierades inte: ") +
                          main + QStringLiteral(". Kontrollera att källan och backupen är rätt diskar."));
            continue;
        }
        switch (f.owner) {
        case Owner::ThisJob:
            e_.ownRoots << root;
            continue;
        case Owner::Missing:
        case Owner::Empty:
            recordNewRoot(tree, main, root, job, f.owner == Owner::Missing);
            continue;
        case Owner::Unreadable:
            continue; // the copy and the mirror say what they cannot read
        case Owner::OtherJob:
            refuseMainFolder(main,
                             QStringLiteral("Mappen är backup för ett annat jobb (%1) och användes inte: %2. "
                                            "Välj en annan backupmapp för jobbet %3, eller ta bort jobbet "
                                            "%1 om dess backup ska tas över.")
                                 .arg(f.otherName, root, name));
            continue;
        case Owner::Unrecorded:
            break;
        }
        const bool byHand = plan().kind == RunKind::ByHand;
        const bool plainly = f.adoptable();
        if (!plainly && !(byHand && askToAdopt(root, name, f))) {
            refuseMainFolder(main,
                             QStringLiteral("Mappen är inte jobbets backup (%1)%2 och användes inte: %3.%4")
                                 .arg(foundText(f.found),
                                      f.recorded ? QString() : QStringLiteral(" och saknar jobbets märkning"),
                                      root, recordText(f) + (byHand ? QString() : kWayOut)));
            continue;
        }
        if (plan().simulate) {
            e_.ownRoots << root; // taken as the job's; a simulation writes no record
            continue;
        }
        if (!writeRecord(tree, main, root, job))
            continue;
        e_.ownRoots << root;
        appendLog({(plainly ? QStringLiteral("Mappen togs som jobbets backup (%1) och märktes: %2")
                            : QStringLiteral(
                                  "Mappen togs som jobbets backup efter svaret \"Ja\" (%1) och märktes: %2"))
                       .arg(foundText(f.found), root)});
    }
}

void RunDriver::recordNewRoot(const platform::OwnTree& tree, const QString& main, const QString& root,
                              const JobFiles::Job& job, bool missing) {
    if (plan().simulate) {
        e_.ownRoots << root;
        return;
    }
    // A new root gets its record before any folder is made in it: a first backup stopped early
    // leaves a root that is known as the job's. Made only for a source that is there, and where
    // the root cannot be made here the folder step makes it and says why.
    if (missing) {
        const bool leftOut = std::any_of(leftOutDisks_.begin(), leftOutDisks_.end(),
                                         [&](const QString& d) { return platform::isSameOrBelow(main, d); });
        if (leftOut || !platform::folderExists(main)) {
            e_.rootsToRecord << root;
            return;
        }
        try {
            platform::RealFolders(job.backupFolder).make(root);
        } catch (const platform::RunError&) {
            e_.rootsToRecord << root;
            return;
        }
        const platform::OwnTree made(job.backupFolder);
        if (writeRecord(made, main, root, job))
            e_.ownRoots << root;
        return;
    }
    if (writeRecord(tree, main, root, job))
        e_.ownRoots << root;
}

void RunDriver::writeNewRecords() {
    if (e_.rootsToRecord.isEmpty())
        return;
    const JobFiles::Job job = job_.job(program().jobbgruppmapp);
    const QString id = JobFiles(program().jobbgruppmapp, mainWindow().currentJobName()).readId();
    const platform::OwnTree tree(job.backupFolder);
    for (const QString& root : std::as_const(e_.rootsToRecord)) {
        // Found missing by the check and made by the folder step since, with folders only; a
        // record that came meanwhile is not replaced.
        platform::OwnTree::Folder folder;
        if (tree.open(root, folder) != platform::OwnTree::Step::Ok)
            continue; // not made: the folder step says why; without a record it is not mirrored
        try {
            if (backuprecord::readIn(folder.fd()))
                continue;
            backuprecord::writeIn(folder.fd(), {id, job.name});
            e_.ownRoots << root;
        } catch (const platform::RunError& e) {
            sayError(QStringLiteral("Jobbets märkning kunde inte skrivas i backupmappen %1 (%2).")
                         .arg(root, causeOf(e)));
        }
    }
}
