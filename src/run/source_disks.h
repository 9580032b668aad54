#pragma once
#include <QMap>
#include <QString>
#include <QStringList>

// The folders of a job's source that are a disk of their own, and whether each is still the disk
// the job knew at its last complete run: another disk at the same place (a new empty one after a
// disk died, a clone swapped in) must neither be mirrored against the backup nor copied over it.
struct SourceDisks {
    // Each disk folder of the job now (a main folder off the system's own disk, a folder of the
    // list on another disk than the folder above it) and each remembered one, with its file
    // system's identity now (empty: not there).
    QMap<QString, QString> now;
    QStringList onDiskNow; // of `now`, the folders that are a disk folder now
    // Remembered folders that are there but on another file system than remembered.
    QStringList changed;

    // `remembered`: folder → identity from the job's memory; `mountRoots`: the remembered mount
    // roots, whose absence the mirror names on its own.
    static SourceDisks of(const QStringList& mainFolders, const QStringList& folders,
                          const QMap<QString, QString>& remembered, const QStringList& mountRoots);
    // What the memory keeps after a complete run: the disk folders now, a folder left out (or not
    // there) with the identity it had, none that the job no longer has.
    // The job's folders are its `folders` and its `mainFolders`.
    QMap<QString, QString> toRemember(const QMap<QString, QString>& remembered, const QStringList& leftOut,
                                      const QStringList& folders, const QStringList& mainFolders) const;
};

// `folder` is `top` or lies below it, by their texts as the job's lists write them.
bool atOrBelowText(const QString& folder, const QString& top);
