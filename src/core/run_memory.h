#pragma once
#include "core/job_files.h"

#include <QMap>
#include <QString>
#include <QStringList>

// What a job remembers from its last complete run, in its own file of the job set (".011"), read
// and written whole: the folders of its source that were the root of a disk of their own then, so
// that one found as a plain folder later (the disk not mounted) is taken for a missing disk, not
// for a folder emptied; and which file system each of its disk folders was, so that another disk
// at the same place is not taken for the job's. What is missing, damaged or of an unknown version
// is taken as nothing remembered, which only leaves the checks that need no memory; the first
// version, without disks, is read as it stands.
struct RunMemory {
    static constexpr int kFile = JobFiles::kRunMemory;
    QStringList mountRoots; // as the job's folder list writes them
    // A folder as the job's lists write it, and the identity of its file system
    // (platform::diskIdentities).
    QMap<QString, QString> disks;
    // The target roots (paths of the backup) whose mirror the bound held and no person has let
    // through since.
    QStringList held;

    static RunMemory read(const JobFiles& job);
    // Throws platform::RunError; a failed write leaves the old file.
    void write(const JobFiles& job) const;
};
