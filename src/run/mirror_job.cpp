// What a mirror pass reads of its job: where a main folder's copy lies and which source folder a
// target folder mirrors, and how the source folders it depends on are found.
#include "run/mirror.h"

#include "platform/files.h"
#include "platform/own_tree.h"
#include "platform/paths.h"
#include "run/own_folders.h"

#include <algorithm>
#include <optional>

bool isRunOwnFolder(const QString& folder, const QStringList& mainFolders, const QString& backupFolder,
                    const QString& versionFolder) {
    // Known by identity, and what the run's count already found of the folder is not looked up again.
    return RunOwnFolders::of(mainFolders, backupFolder, versionFolder).contains(folder);
}

bool sourceFolderPresent(const QString& folder) {
    return platform::folderExists(folder) && platform::volumePresentAt(folder);
}

bool sourceFolderPresent(const QString& folder, const platform::OpenedFolder& opened) {
    return opened.exists() && platform::volumePresentAt(folder);
}

bool nearlyEmptyFolder(const QString& folder) {
    // What a new file system, a desktop or a trash put on a disk or a bare mount point is no
    // content of the user's: lost+found, .Trash-1000, .directory and the like.
    auto leftBySystem = [](const QString& name) {
        return name.startsWith(QLatin1Char('.')) || name == QLatin1String("lost+found");
    };
    const QStringList folders = platform::listFolders(folder);
    if (!std::all_of(folders.begin(), folders.end(), leftBySystem))
        return false;
    const QStringList files = platform::listFileNames(folder);
    return std::all_of(files.begin(), files.end(), leftBySystem);
}

QStringList mountRootsToRemember(const MirrorJob& job, const Mirror& mirror) {
    QStringList out;
    std::optional<QSet<QString>> listed; // made only where a disk lies inside a main folder
    for (const QString& main : job.job.mainFolders) {
        if (!main.startsWith(QLatin1Char('/')))
            continue;
        const QString at = platform::withoutTrailingSeparator(main);
        const QString resolved = platform::withoutTrailingSeparator(platform::resolvedPath(at));
        for (const QString& mount : platform::mountRootsAtOrBelow(resolved)) {
            const QString folder = at + mount.mid(resolved.size());
            if (!listed)
                listed.emplace(job.job.folders.begin(), job.job.folders.end());
            if ((folder == at || listed->contains(folder)) && !out.contains(folder))
                out << folder;
        }
    }
    // One not mounted now is remembered while its disk is missing, until a mirror finds nothing in
    // its backup to keep.
    for (const QString& root : job.mountRoots)
        if (!out.contains(root) && !mirror.releasedMountRoots.contains(root) && !platform::isMountRoot(root))
            out << root;
    return out;
}
