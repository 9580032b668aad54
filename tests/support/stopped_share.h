#pragma once
#include "platform/walk_guard.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>
#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <thread>

namespace testutil {

// A FAT image served by a FUSE program that is then stopped: every look at the folder waits for
// as long as it stays stopped, as on a share whose server no longer answers. Mounted in a mount
// namespace of this test's own, so no other program meets it.
class StoppedShare {
  public:
    explicit StoppedShare(const QString& image, const QString& at) : at_(at) {
        const QString serve = QStandardPaths::findExecutable("fusefat");
        const QString make = QStandardPaths::findExecutable("mkfs.fat", {"/usr/sbin", "/sbin"});
        if (serve.isEmpty() || make.isEmpty() || !QFile::exists("/dev/fuse"))
            return;
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;
        QFile img(image);
        if (!img.open(QIODevice::WriteOnly) || !img.resize(4 << 20))
            return;
        img.close();
        if (QProcess::execute(make, {image}) != 0)
            return;
        server_.start(serve, {"-f", "-o", "rw+", image, at});
        if (!server_.waitForStarted())
            return;
        for (int i = 0; i < 100 && !platform::mountPoints().contains(at); ++i)
            QThread::msleep(20);
        mounted_ = platform::mountPoints().contains(at);
    }
    ~StoppedShare() {
        giveUp_ = true;
        if (wakeUp_.joinable())
            wakeUp_.join();
        if (server_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(server_.processId()), SIGCONT);
        ::umount2(QFile::encodeName(at_).constData(), MNT_DETACH);
        server_.terminate();
        if (!server_.waitForFinished(3000))
            server_.kill();
        server_.waitForFinished(3000);
    }
    bool mounted() const { return mounted_; }
    void stop() { ::kill(pid_t(server_.processId()), SIGSTOP); }
    // Stopped for `most` at the longest: a test that waits on it all the same ends, and says so.
    void stopFor(std::chrono::milliseconds most) {
        stop();
        wakeUp_ = std::thread([this, most] {
            const auto until = std::chrono::steady_clock::now() + most;
            while (!giveUp_ && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::kill(pid_t(server_.processId()), SIGCONT);
        });
    }

  private:
    QString at_;
    QProcess server_;
    bool mounted_ = false;
    std::atomic<bool> giveUp_{false};
    std::thread wakeUp_;
};

} // namespace testutil
