/*
 * Checks the path rules that restoring relies on. RestoreMapping turns a folder inside a backup
 * back into the source folder it came from, for a job and for a manual pair of folders.
 * derivedRestoreTo infers a restore-to folder from a folder below the backup, and
 * restoreDriveWarning flags restore-to paths that name no usable place. Names built by
 * versionCopyName must be recognised by isDatedVersionCopy. The mapping test builds each expected
 * target with the job's own targetOf, so the mapping and the backup run are checked against each
 * other rather than against hand-written paths.
 */
#include "platform/paths.h"
#include "print.h"
#include "restore/restore_paths.h"
#include "run/versioning.h"
#include "support/fixture.h"

#include <QDir>

namespace {

// A job that backs up into `backup`, with its main folders left to the mapping.
JobFiles::Job jobInto(const QString& backup, bool absolute = false, bool withName = false) {
    // mainFolders is left empty here; the mapping test sets it on its run copy before calling
    // targetOf.
    JobFiles::Job j;
    j.backupFolder = backup;
    j.absolute = absolute;
    j.createMainFolder = withName;
    return j;
}

// One row of the mapping table: a trace label, the job's two path-type flags, one main folder and
// the location forJob must report, which in every row ends in '/'.
struct JobCase {
    const char* what;
    bool absolute;
    bool withName;
    QString main;
    QString location; // where the run puts the main folder
};

// The folder a run backs up to maps back to the folder it came from, whatever the path type.
TEST(RestoreMapping, EveryFolderTheRunBacksUpMapsBackToItsSource) {
    // In the relative rows the whole source path is appended below the backup, so the name flag
    // changes nothing. In the absolute rows only the main folder's last piece is added, and only
    // with withName. The root adds nothing either way, and a network path loses its leading '//'
    // before it is appended.
    const QString b = QStringLiteral("/mnt/usb/Backup");
    const JobCase cases[] = {
        {"relative", false, false, "/home/anna/Bilder", "/mnt/usb/Backup/home/anna/Bilder/"},
        {"relative, name flag has no say", false, true, "/home/anna/Bilder",
         "/mnt/usb/Backup/home/anna/Bilder/"},
        {"absolute", true, false, "/home/anna/Bilder 2007", "/mnt/usb/Backup/"},
        {"absolute with the main folder's name", true, true, "/home/anna/Bilder 2007",
         "/mnt/usb/Backup/Bilder 2007/"},
        {"relative, the root", false, false, "/", "/mnt/usb/Backup/"},
        {"absolute with name, the root", true, true, "/", "/mnt/usb/Backup/"},
        {"relative, a network folder", false, false, "//server/share/dir",
         "/mnt/usb/Backup/server/share/dir/"},
        {"absolute, a network folder", true, true, "//server/share/dir", "/mnt/usb/Backup/dir/"},
    };
    for (const JobCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The mapping is built from the job and one main folder alone, and its location must match
        // the table before any folder is mapped.
        const RestoreMapping m = RestoreMapping::forJob(jobInto(b, c.absolute, c.withName), c.main);
        EXPECT_EQ(m.location(), c.location);
        // For the root, base is empty, so the sub-paths become "/Sommar" and not "//Sommar".
        const QString base = c.main == "/" ? QString() : c.main;
        // Three sources per row: the main folder itself, a child, and a hidden folder two levels
        // down with a space in a name.
        for (const QString& source : {c.main, base + "/Sommar", base + "/Sommar/Dag 1/.dold"}) {
            // A fresh run per source with the main folder set, so targetOf maps through the same
            // job the mapping was built from.
            JobFiles::Job run = jobInto(b, c.absolute, c.withName);
            run.mainFolders = {c.main};
            const QString target = run.targetOf(source);
            // Mapping the run's own target back must give the source with exactly one trailing
            // '/', whether or not the target carries one.
            EXPECT_EQ(m.originalFolder(target), platform::withTrailingSeparator(source))
                << target.toStdString();
            // The folder list writes folders below the listed one without their '/'.
            EXPECT_EQ(m.originalFolder(platform::withoutTrailingSeparator(target)),
                      platform::withTrailingSeparator(source));
        }
    }
}

TEST(RestoreMapping, AFolderOutsideTheLocationHasNoOriginal) {
    const RestoreMapping job = RestoreMapping::forJob(jobInto("/b"), "/home/anna");
    // A shared beginning of a name is not a folder below it.
    EXPECT_EQ(job.originalFolder("/b/home/annaX/doc"), "");
    // '/b/home' lies above the location '/b/home/anna/', so it maps to nothing rather than to part
    // of a path.
    EXPECT_EQ(job.originalFolder("/b/home"), "");
    EXPECT_EQ(job.originalFolder("/elsewhere/home/anna"), "");
    // Inside the location, the rest after it ('doc') is appended to the main folder and given a
    // trailing '/'.
    EXPECT_EQ(job.originalFolder("/b/home/anna/doc"), "/home/anna/doc/");

    // A manual mapping pairs a backup folder with a restore-to folder directly; the trailing '/'
    // on the input is optional, and 'Dokument' is not below 'Dok'.
    const RestoreMapping manual = RestoreMapping::manual("/mnt/usb/Backup/home/anna/Dok", "/home/anna/Dok");
    EXPECT_EQ(manual.originalFolder("/mnt/usb/Backup/home/anna/Dok/Sub"), "/home/anna/Dok/Sub/");
    EXPECT_EQ(manual.originalFolder("/mnt/usb/Backup/home/anna/Dok/"), "/home/anna/Dok/");
    EXPECT_EQ(manual.originalFolder("/mnt/usb/Backup/home/anna/Dokument"), "");
    // Nothing stated, nothing restored.
    EXPECT_EQ(RestoreMapping::manual("", "/home").originalFolder("/x"), "");
    // A restore-to folder that is empty or relative maps nothing, as does a job with an empty
    // backup folder.
    EXPECT_EQ(RestoreMapping::manual("/x", "").originalFolder("/x"), "");
    EXPECT_EQ(RestoreMapping::manual("/x", "mapp").originalFolder("/x"), "");
    EXPECT_EQ(RestoreMapping::forJob(jobInto(""), "/home").originalFolder("/home"), "");
}

TEST(RestoreMapping, TheManualRestoreToFolderNeedsTheFolderBelowTheBackup) {
    // The backup prefix is stripped with a trailing '/' on either side ignored, so both calls give
    // the same folder.
    EXPECT_EQ(derivedRestoreTo("/mnt/usb/Backup", "/mnt/usb/Backup/home/anna/Dok"), "/home/anna/Dok");
    EXPECT_EQ(derivedRestoreTo("/mnt/usb/Backup/", "/mnt/usb/Backup/home/anna/Dok/"), "/home/anna/Dok");
    // The backup folder itself maps to the root.
    EXPECT_EQ(derivedRestoreTo("/mnt/usb/Backup", "/mnt/usb/Backup"), "/");
    // Lengths alone would cut "/other/place/x" to "/x".
    EXPECT_EQ(derivedRestoreTo("/mnt/usb/Backup", "/other/place/x/y"), "");
    // 'Backup2' shares the prefix text but is a sibling folder, so nothing is derived.
    EXPECT_EQ(derivedRestoreTo("/mnt/usb/Backup", "/mnt/usb/Backup2/x"), "");
    EXPECT_EQ(derivedRestoreTo("", "/x"), "");
    EXPECT_EQ(derivedRestoreTo("/x", ""), "");
}

TEST(RestoreMapping, TheRestoreDriveWarning) {
    // A temporary folder is registered as a volume parent; 'usb/data' is created in full, while
    // 'unplugged' has no 'data' inside it.
    QTemporaryDir volumes;
    platform::addVolumeParent(volumes.path());
    QDir().mkpath(volumes.path() + "/usb/data");
    QDir().mkpath(volumes.path() + "/unplugged");
    // A path under a registered volume is judged by that volume: the existing '.../usb/data'
    // passes, while '.../unplugged/data' is warned about under the name '.../unplugged'.
    const struct {
        QString to;
        QString warning;
    } cases[] = {
        {"", "Varning:  ser inte ut att vara en giltig återställningsenhet!"},
        {"x", "Varning: x ser inte ut att vara en giltig återställningsenhet!"},
        {"C:\\Dokument", "Varning: C:\\Dokument ser inte ut att vara en giltig återställningsenhet!"},
        // No drive in its first three characters: no whole path, so no place at all.
        {"~/Dokument", "Varning: ~/Dokument ser inte ut att vara en giltig återställningsenhet!"},
        {"/home/anna", ""},
        {"//server/share", ""},
        {volumes.path() + "/usb/data", ""},
        {volumes.path() + "/unplugged/data",
         "Varning: " + volumes.path() + "/unplugged ser inte ut att vara en giltig återställningsenhet!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(restoreDriveWarning(c.to), c.warning) << c.to.toStdString();
    platform::clearVolumeParents();
}

TEST(RestoreMapping, DatedVersionCopiesAreRecognised) {
    // One fixed stamp serves every name; the numbers 1, 2 and 17 cover one- and two-digit
    // counters.
    const QString stamp = versionStamp(QDateTime(QDate(2024, 5, 1), QTime(14, 3, 27)).toSecsSinceEpoch());
    // Names without an extension, with several dots, with brackets already in them, and with a
    // 250-character stem.
    for (const QString& name :
         {QStringLiteral("rapport.doc"), QStringLiteral("utan punkt"), QStringLiteral("två.delar.tar.gz"),
          QStringLiteral("[klammer].txt"), QString(250, QLatin1Char('l')) + ".txt"})
        for (int number : {1, 2, 17})
            EXPECT_TRUE(isDatedVersionCopy(versionCopyName(name, stamp, number))) << name.toStdString();
    // Names that only resemble a copy, with a bracketed date, or a date and time but no number, or
    // a bare '[', must not be taken for one.
    for (const QString& name : {QStringLiteral("rapport.doc"), QStringLiteral("rapport[2024-05-01].doc"),
                                QStringLiteral("rapport[2024-05-01 14:03:27].doc"), QStringLiteral("[")})
        EXPECT_FALSE(isDatedVersionCopy(name)) << name.toStdString();
}

} // namespace
