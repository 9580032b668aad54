#pragma once
#include <QString>
#include <QStringList>
#include <set>

// Versions of replaced files: where they go, what they are called and how many stay.

// The version folder of a source folder: the job's version folder with the source folder's
// path below it ("/ver" and "/home/anna/Dok" give "/ver/home/anna/Dok/"). Doubled "/" and "."
// pieces of the setting are left out, so that a version folder inside the backup folder is found
// there however it was written.
QString versionFolderPath(const QString& versionFolderSetting, const QString& sourceFolder);
// The old copy's modification time as "yyyy-mm-dd hh;mm;ss" (local time).
QString versionStamp(qint64 mtime);
// "rapport.doc" and a stamp give "rapport[2024-05-01 14;03;27].doc"; a name without a dot gets
// no dot at the end. A second version of the same stamp is `number` 2: "rapport[2024-05-01
// 14;03;27 (2)].doc". A name too long for the stamp is shortened and given a short hash of the
// whole name, so that two long names never share their versions.
QString versionCopyName(const QString& fileName, const QString& stamp, int number = 1);
// The highest `number` a version name takes.
inline constexpr int kMostVersionsOfOneStamp = 999;
// The type list ("doc;xls", empty for every type) takes the file: the text after the last '.'
// of the path equals a listed type, letter case ignored.
bool versionedType(const QString& targetPath, const QString& typeList);
// `candidate` is a version copy of `fileName` (its name with a stamp in brackets).
bool isVersionOf(const QString& candidate, const QString& fileName);
// The versions of `fileName` among the names of a version folder, oldest first: by stamp, and
// those of one stamp by their number.
QStringList versionsOf(const std::set<QString>& names, const QString& fileName);
// The number of versions kept: the leading digits of the setting, at least 1.
int versionsToKeep(const QString& maxText);
