/*
 * Gives each test a Program over a temporary program folder, with scripted dialogs, and a second
 * temporary folder for source and backup trees. SetUp and restartProgram build the Program and
 * pass it to setProgram. TearDown and restartProgram check the dialog script before the Program
 * goes. The testutil helpers write and read files in the program's line format, set modification
 * times and list trees. With them a test can build group, source and backup folders on disk and
 * then compare what a run left.
 */
#include "support/fixture.h"

#include "core/job_files.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "run/backup_record.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <utime.h>

// Both temporary folders must exist before a Program is built over the first one.
void ProgramTest::SetUp() {
    ASSERT_TRUE(programDir_.isValid());
    ASSERT_TRUE(workDir_.isValid());
    program_ = std::make_unique<Program>(programDir_.path());
    setProgram(program_.get());
    program_->dialogs.setScripted(true);
}

// The dialogs are verified before program_ is reset, because they belong to the Program.
// setProgram(nullptr) follows the reset.
void ProgramTest::TearDown() {
    const QStringList failures = program_->dialogs.verify();
    for (const QString& f : failures)
        ADD_FAILURE() << "dialog: " << f.toStdString();
    platform::clearFaults();
    platform::clearSystemFolderStandIns();
    program_.reset();
    setProgram(nullptr);
}

// The old Program is destroyed before the new one is built over the same folder, so the new one
// reads only what the old one left on disk.
void ProgramTest::restartProgram() {
    for (const QString& f : program_->dialogs.verify())
        ADD_FAILURE() << "dialog: " << f.toStdString();
    program_.reset();
    program_ = std::make_unique<Program>(programDir_.path());
    setProgram(program_.get());
    program_->dialogs.setScripted(true);
}

QString ProgramTest::path(const QString& name) const {
    return programDir_.path() + '/' + name;
}

QString ProgramTest::work(const QString& name) const {
    return workDir_.path() + '/' + name;
}

namespace testutil {

void makeDir(const QString& path) {
    QDir().mkpath(path);
}

// Access and modification time both get whole seconds, so any sub-second part of `mtime` is
// dropped; the result of utime is not checked.
void setMTime(const QString& path, const QDateTime& mtime) {
    struct utimbuf t {};
    t.actime = mtime.toSecsSinceEpoch();
    t.modtime = mtime.toSecsSinceEpoch();
    ::utime(QFile::encodeName(path).constData(), &t);
}

// An open failure is reported as a non-fatal test failure, and the write still goes ahead. The
// default invalid `mtime` keeps the time the write itself gave.
void writeFile(const QString& path, const QByteArray& content, const QDateTime& mtime) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(content);
    f.close();
    if (mtime.isValid())
        setMTime(path, mtime);
}

void writeLines(const QString& path, const QStringList& lines) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    platform::writeLines(path, lines);
}

// A missing or unreadable file gives an empty array, the same as an empty file.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Any exception from platform::readLines becomes an empty list.
QStringList readLines(const QString& path) {
    try {
        return platform::readLines(path);
    } catch (...) {
        return {};
    }
}

qint64 mtimeOf(const QString& path) {
    return QFileInfo(path).lastModified().toSecsSinceEpoch();
}

// Hidden and system files count, in every subfolder. Paths are relative and sorted, so two trees
// compare equal whatever order the iterator took: root/a/b.txt becomes "a/b.txt".
QStringList treeFiles(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The records a run leaves in a backup are the program's own, no copy of a file.
        if (!backuprecord::isRecordName(it.fileName()))
            out << QDir(root).relativeFilePath(path);
    }
    out.sort();
    return out;
}

// With `root` "/x/" the record is written to "/x/" plus the record file name, with no doubled
// separator.
void markBackupOf(const QString& group, const QString& job, const QString& root) {
    const JobFiles files(group, job);
    const QString id = files.ensureId();
    writeFile(platform::withoutTrailingSeparator(root) + '/' + backuprecord::fileName(),
              backuprecord::text({id, job}));
}

// Each field goes to its own suffix. Suffixes .006 and .007 are not written here;
// writeScheduledJob adds .006.
void writeJob(const QString& g, const JobSpec& j) {
    const QString base = g + '/' + j.name;
    writeLines(base + ".000", j.folders);
    writeLines(base + ".001", j.mainFolders);
    writeLines(base + ".002", {j.backupFolder});
    writeLines(base + ".003", j.filters);
    writeLines(base + ".004", j.options);
    writeLines(base + ".005", j.excluded);
    writeLines(base + ".008", j.programs);
    writeLines(base + ".009", j.versioning);
}

// Pre-order, subfolders by name, hidden ones included. For a root holding b and a/c the result is
// root, root/a, root/a/c, root/b.
QStringList foldersBelow(const QString& root) {
    QStringList out{root};
    for (const QString& d :
         QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        out += foldersBelow(root + '/' + d);
    return out;
}

// The group folder serves as the job's only folder, main folder and backup folder.
void writeScheduledJob(const QString& groupFolder, const QString& name) {
    JobSpec j;
    j.name = name;
    j.folders = {groupFolder};
    j.mainFolders = {groupFolder};
    j.backupFolder = groupFolder;
    writeJob(groupFolder, j);
    writeLines(groupFolder + '/' + name + ".006", {" 1 ", " 0 ", "12:00", "1234567", " 0 "});
}

JobSpec jobOver(const QString& name, const QString& main, const QString& backup) {
    JobSpec j;
    j.name = name;
    j.mainFolders = {main};
    j.folders = foldersBelow(main);
    j.backupFolder = backup;
    return j;
}

} // namespace testutil

// The static folder is made once per process, so every call sets the same path, and it lasts until
// the process ends.
void testutil::useTestDataHome() {
    static QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
}
