/*
 * Replaces a text in a job's files in two stages. First a plan is built: planJob asks planFile for
 * each marked category, and planFile reads the file and keeps its old and new lines when any line
 * changes. The plan can then be judged without writing: textProblem, changesFolders,
 * versionFolderLeftBehind, and jobAfter with problemText for the rule book. Last, writePlan writes
 * the plan and puts the old lines back if a write fails.
 */
#include "editor/search_replace.h"

#include "core/backup_folders.h"
#include "core/job_files.h"
#include "core/module1.h"
#include "platform/errors.h"
#include "platform/files.h"

#include <algorithm>

namespace searchreplace {

QString replaceInLine(const QString& line, const QString& find, const QString& with) {
    return Module1::ersätt_text(line, find, with, 1, -1, 0);
}

void planFile(const JobFiles& job, const Category& category, const QString& find, const QString& with,
              JobPlan& plan) {
    // An empty search text adds nothing to the plan.
    if (find.isEmpty() || !job.hasFile(category.file))
        return;
    FileChange change;
    change.file = category.file;
    change.before = job.readFile(category.file);
    change.after = change.before;
    int changed = 0;
    for (qsizetype i = 0; i < change.after.size(); ++i) {
        QString& line = change.after[i];
        if ((category.line >= 0 && i != category.line) || !line.contains(find, Qt::CaseSensitive))
            continue;
        line = replaceInLine(line, find, with);
        // The count is of lines changed, not of occurrences: a line with three matches counts as
        // 1.
        ++changed;
    }
    if (changed == 0)
        return;
    plan.changedLines += changed;
    plan.files.push_back(std::move(change));
}

JobPlan planJob(const JobFiles& job, const Marked& marked, const QString& find, const QString& with) {
    JobPlan plan;
    // `marked[c]` belongs to `kCategories[c]`, and plan files follow category order.
    for (size_t c = 0; c < kCategories.size(); ++c)
        if (marked[c])
            planFile(job, kCategories[c], find, with, plan);
    return plan;
}

namespace {
// No category edits file 4, so the options file is never in a plan; jobAfter reads it from disk.
constexpr int kFolders = 0, kMainFolders = 1, kBackupFolder = 2, kOptions = 4, kVersioning = 9;
} // namespace

bool changesFolders(const JobPlan& plan) {
    return std::any_of(plan.files.begin(), plan.files.end(), [](const FileChange& c) {
        return c.file == kFolders || c.file == kMainFolders || c.file == kBackupFolder ||
               c.file == kVersioning;
    });
}

QString versionFolderLeftBehind(const JobFiles& job, const JobPlan& plan, const QString& find) {
    const auto movesBackup = std::any_of(plan.files.begin(), plan.files.end(), [](const FileChange& c) {
        // Only a change to the backup file's first line counts as moving the backup folder.
        return c.file == kBackupFolder && c.after.value(0) != c.before.value(0);
    });
    if (!movesBackup || find.isEmpty() || !job.hasFile(kVersioning))
        return {};
    for (const FileChange& c : plan.files)
        if (c.file == kVersioning && c.after.value(kVersionFolderLine) != c.before.value(kVersionFolderLine))
            return {}; // moved along
    // The folder is read from disk, since this plan left that line unchanged.
    const QString folder = job.readFile(kVersioning).value(kVersionFolderLine);
    return folder.contains(find, Qt::CaseSensitive) ? folder : QString();
}

QString textProblem(const JobPlan& plan) {
    // The run takes a folder as written: a replacement must not leave white space at either end of
    // one, where it names another folder than the one shown. A folder that is there on disk just
    // so names what it says.
    for (const FileChange& c : plan.files) {
        if (c.file != kFolders && c.file != kMainFolders && c.file != kBackupFolder && c.file != kVersioning)
            continue;
        for (qsizetype i = 0; i < c.after.size(); ++i) {
            const QString& line = c.after[i];
            // Lines the replacement did not change are not judged. Folders and main folders are
            // spared when they exist on disk as written; the backup and version folders never are.
            if (line == c.before.value(i) || !backupfolders::edgeWhiteSpace(line) ||
                (c.file != kBackupFolder && c.file != kVersioning && platform::folderExists(line)))
                continue;
            const QString what = c.file == kBackupFolder  ? QStringLiteral("backupmappen")
                                 : c.file == kVersioning  ? QStringLiteral("mappen för sparade filer")
                                 : c.file == kMainFolders ? QStringLiteral("källmappen")
                                                          : QStringLiteral("mappen");
            return QStringLiteral("skulle få ") + what + QStringLiteral(" \"") + line +
                   QStringLiteral("\", som börjar eller slutar med ett blanktecken");
        }
    }
    return {};
}

std::optional<JobFiles::Job> jobAfter(const JobFiles& job, const JobPlan& plan) {
    if (!job.hasFile(kBackupFolder))
        return std::nullopt;
    // The plan's lines for a file, otherwise its lines on disk, otherwise no lines.
    const auto after = [&](int file) {
        for (const FileChange& c : plan.files)
            if (c.file == file)
                return c.after;
        return job.hasFile(file) ? job.readFile(file) : QStringList();
    };
    // Lines that name no folder are passed over, as the job's readers pass them over.
    const auto folders = [&](int file) {
        QStringList l = after(file);
        l.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
        return l;
    };
    return JobFiles::job(job.folder(), job.name(), folders(kFolders), folders(kMainFolders),
                         after(kBackupFolder).value(0), JobFiles::options(after(kOptions)),
                         JobFiles::versioning(after(kVersioning)));
}

QString problemText(const jobrules::Problem& problem) {
    using Kind = jobrules::Problem::Kind;
    switch (problem.kind) {
    case Kind::None:
        return {};
    case Kind::AbsolutePath:
        return QStringLiteral("inte skulle kunna köras: ") + problem.why;
    case Kind::VersionFolder:
        return QStringLiteral("skulle få en mapp för sparade filer som inte kan användas: ") + problem.why;
    case Kind::NoAnswer:
        return QStringLiteral("inte kan bedömas: ") + problem.why;
    case Kind::BackupFolder:
    case Kind::SharedTarget:
        break;
    }
    // Any kind not returned above ends with the backup-folder text.
    return QStringLiteral("skulle få en backupmapp som inte kan användas: ") + problem.why;
}

void writePlan(const JobFiles& job, const JobPlan& plan) {
    // `written` counts the files written so far. For example, with three files where the second
    // throws, `written` is 1 and only the first is restored. Restore errors are swallowed so that
    // the first error is the one rethrown.
    size_t written = 0;
    try {
        for (; written < plan.files.size(); ++written)
            job.writeFile(plan.files[written].file, plan.files[written].after);
    } catch (const platform::RunError&) {
        for (size_t i = 0; i < written; ++i) {
            try {
                job.writeFile(plan.files[i].file, plan.files[i].before);
            } catch (const platform::RunError&) {
            }
        }
        throw;
    }
}

} // namespace searchreplace
