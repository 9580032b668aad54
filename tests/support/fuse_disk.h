#pragma once
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <sys/mount.h>
#include <unistd.h>

namespace testutil {

// A real FUSE disk of a removable kind (exFAT through exfat-fuse on a loop device, FAT through
// fusefat on an image file) mounted at `at`, an empty folder, with its image in `imageFolder`.
// Where the machine cannot make or mount one, skipReason() tells why and nothing is mounted.
// Unmounted when the object goes.
class FuseDisk {
  public:
    enum class Kind { ExFat, Fat };
    FuseDisk(Kind kind, const QString& imageFolder, const QString& at) : at_(at) {
        if (::geteuid() != 0) {
            reason_ = QStringLiteral("only root mounts a disk image");
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            reason_ = QStringLiteral("no /dev/fuse");
            return;
        }
        const bool exfat = kind == Kind::ExFat;
        const QString mkfs = exfat ? QStringLiteral("mkfs.exfat") : QStringLiteral("mkfs.vfat");
        const QString mounter = exfat ? QStringLiteral("mount.exfat-fuse") : QStringLiteral("fusefat");
        for (const QString& tool : {mkfs, mounter})
            if (find(tool).isEmpty()) {
                reason_ = tool + QStringLiteral(" is not installed");
                return;
            }
        QDir().mkpath(at);
        const QString image =
            imageFolder + (exfat ? QStringLiteral("/exfat.img") : QStringLiteral("/fat.img"));
        QFile f(image);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(64) << 20)) {
            reason_ = QStringLiteral("no room for a disk image");
            return;
        }
        f.close();
        if (!run(find(mkfs), {image}))
            return;
        QString device = image;
        if (exfat) {
            QString out;
            if (!run(find(QStringLiteral("losetup")), {QStringLiteral("-f"), QStringLiteral("--show"), image},
                     &out))
                return;
            loop_ = device = out.trimmed();
        }
        mounter_ = find(mounter);
        mountArgs_ = exfat ? QStringList{device, at}
                           : QStringList{QStringLiteral("-o"), QStringLiteral("rw+"), device, at};
        mounted_ = run(mounter_, mountArgs_);
    }
    // Unmounted and mounted again: what the disk really holds, not what the driver remembers (an
    // exFAT driver shows a file under a folder's old spelling until then). False where it failed
    // (a folder on it still open).
    bool remount() {
        if (!mounted_ || ::umount2(QFile::encodeName(at_).constData(), 0) != 0)
            return false;
        mounted_ = run(mounter_, mountArgs_);
        return mounted_;
    }
    ~FuseDisk() {
        if (mounted_)
            ::umount2(QFile::encodeName(at_).constData(), 0) == 0 ||
                ::umount2(QFile::encodeName(at_).constData(), MNT_DETACH);
        if (!loop_.isEmpty())
            run(find(QStringLiteral("losetup")), {QStringLiteral("-d"), loop_});
    }
    FuseDisk(const FuseDisk&) = delete;
    FuseDisk& operator=(const FuseDisk&) = delete;
    bool mounted() const { return mounted_; }
    QString skipReason() const { return reason_; }

  private:
    static QString find(const QString& tool) {
        return QStandardPaths::findExecutable(tool, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                     QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    }
    bool run(const QString& program, const QStringList& args, QString* out = nullptr) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            reason_ = QFileInfo(program).fileName() + QStringLiteral(" failed: ") +
                      QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
            return false;
        }
        if (out)
            *out = QString::fromLocal8Bit(p.readAllStandardOutput());
        return true;
    }
    QString at_, loop_, reason_, mounter_;
    QStringList mountArgs_;
    bool mounted_ = false;
};

} // namespace testutil

// Mounts a FUSE disk of `kind` at `at` into `var`, or skips the test with the reason.
#define TAMREL_FUSE_DISK(var, kind, imageFolder, at)                                                         \
    testutil::FuseDisk var(testutil::FuseDisk::Kind::kind, imageFolder, at);                                 \
    if (!var.mounted())                                                                                      \
    GTEST_SKIP() << #kind " disk: " << var.skipReason().toStdString()
