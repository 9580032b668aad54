#include "platform/held_folder.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {
std::atomic<int> heldNow{0};
} // namespace

int HeldFolder::bound() {
    // An eighth of the limit of open files: the read-ahead and the copies in flight seldom need
    // more, and the walks, the copies' own files and the logs keep the rest. Asked once: a folder
    // read costs no look at the limit of its own.
    static const int most = [] {
        rlimit l{};
        if (::getrlimit(RLIMIT_NOFILE, &l) != 0 || l.rlim_cur == RLIM_INFINITY)
            return 256;
        return int(std::clamp<rlim_t>(l.rlim_cur / 8, 4, 256));
    }();
    return most;
}

int HeldFolder::held() {
    return heldNow.load();
}

std::shared_ptr<const HeldFolder> HeldFolder::of(int fd, std::shared_ptr<const ChainFolder> held) {
    if (fd < 0)
        return nullptr;
    if (heldNow.fetch_add(1) >= bound()) {
        --heldNow;
        return nullptr;
    }
    if (held)
        return std::shared_ptr<const HeldFolder>(new HeldFolder(fd, std::move(held)));
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        --heldNow;
        return nullptr;
    }
    return std::shared_ptr<const HeldFolder>(new HeldFolder(copy, nullptr));
}

HeldFolder::~HeldFolder() {
    if (!held_)
        ::close(fd_);
    --heldNow;
}

} // namespace platform
