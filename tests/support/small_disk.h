#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <sys/mount.h>

namespace testutil {

// A small tmpfs mounted at `at` (an empty folder), unmounted when the object goes; mounted() is
// false where the machine does not let the test mount one (the test then skips).
class SmallDisk {
  public:
    explicit SmallDisk(const QString& at, const char* options = "size=64k")
        : at_(QFile::encodeName(at)), mounted_(::mount("none", at_.constData(), "tmpfs", 0, options) == 0) {}
    ~SmallDisk() {
        if (mounted_)
            ::umount2(at_.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    // Takes up what is left of the disk with one file.
    void fill(const QString& name = QStringLiteral("fyllning")) const {
        QFile f(QFile::decodeName(at_) + '/' + name);
        if (!f.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size() && f.flush()) {
        }
    }

  private:
    QByteArray at_;
    bool mounted_;
};

} // namespace testutil
