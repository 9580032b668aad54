#pragma once
#include <QString>

namespace platform {

// Whether a path is there, tells "gone" apart from "could not be looked at": mirroring must never
// take a folder it cannot read for one the source no longer has.
enum class Presence { Present, Absent, Unknown };

// Present when the path exists (links followed); Absent only when it or a folder on its way does
// not exist; Unknown for every other failure (no access, I/O error, a volume that is not there).
Presence presence(const QString& path);
// The same for the path itself, links not followed (a link counts as present).
Presence presenceNoFollow(const QString& path);
// The path itself is a symbolic link.
bool isLink(const QString& path);

// The entries of one folder looked at through its handle, opened once: one status read an entry,
// relative to the handle, instead of a walk of the whole path for each.
class PresenceIn {
  public:
    explicit PresenceIn(const QString& folder);
    // The same for `folder` opened by the caller as `folderFd` (kept open while this is used);
    // -1: opened here by its path.
    PresenceIn(int folderFd, const QString& folder);
    ~PresenceIn();
    PresenceIn(const PresenceIn&) = delete;
    PresenceIn& operator=(const PresenceIn&) = delete;
    // presenceNoFollow of the entry `name`; `isFolder` tells a folder or a link that leads to one.
    Presence of(const QString& name, bool& isFolder) const;

  private:
    QString folder_; // ending in '/'
    int fd_ = -1;
    bool owned_ = true;
};

} // namespace platform
