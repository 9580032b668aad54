#pragma once
// A folder's handle shared by the copies out of it.
#include <memory>

namespace platform {

class ChainFolder;

// A duplicate of a folder's handle, kept while copies out of that folder run on other threads and
// closed when the last of them lets go of it: each copy opens its source by name in the folder that
// was listed. The process holds a bounded number of them, far below its limit of open files; past
// that bound none is given, and a copy opens its source by its path.
class HeldFolder {
  public:
    // A duplicate of the folder handle `fd`; null past the bound or where it cannot be made. Where a
    // descent holds the folder (`held`), its hold is shared instead: no second handle is opened.
    static std::shared_ptr<const HeldFolder> of(int fd, std::shared_ptr<const ChainFolder> held = nullptr);
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    int fd() const { return fd_; }
    // How many the process holds now, and at most.
    static int held();
    static int bound();

  private:
    HeldFolder(int fd, std::shared_ptr<const ChainFolder> held) : fd_(fd), held_(std::move(held)) {}
    int fd_;
    std::shared_ptr<const ChainFolder> held_; // null: fd_ is a duplicate of its own
};

} // namespace platform
