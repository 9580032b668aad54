#pragma once
#include "platform/dir_entries.h"
#include "platform/files.h"
#include "platform/folder_chain.h"

#include <QString>
#include <memory>
#include <vector>

namespace platform {

// Opens source folders one after another, each from the deepest folder it holds that the folder
// lies in, one piece at a time (a link followed where it stands, as the path would follow it): a
// walk through a job's folders in their order looks each piece up once, not each folder's whole
// path. A folder it cannot open so (or one a fault is set for) is opened by its path, which tells
// why as OpenedFolder always has. Holds a bounded number of handles; used from one thread.
class SourceCursor {
  public:
    SourceCursor() = default;
    SourceCursor(const SourceCursor&) = delete;
    SourceCursor& operator=(const SourceCursor&) = delete;
    // `folder` (an absolute path) opened; valid until the next call.
    std::unique_ptr<OpenedFolder> open(const QString& folder);
    // `folder` as the cursor holds it, open while the caller keeps it; null where the cursor cannot
    // open it so: the caller opens it by its path, which tells why. `again` tells a folder held from
    // before, which may have been read already.
    std::shared_ptr<const ChainFolder> enter(const QString& folder, bool& again);

  private:
    Fd root_;
    std::unique_ptr<FolderChain> chain_; // from "/", a level a piece
};

} // namespace platform
