#include "platform/source_cursor.h"

#include "platform/errors.h"
#include "platform/paths.h"

#include <QFile>
#include <QStringView>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

std::unique_ptr<OpenedFolder> SourceCursor::open(const QString& folder) {
    bool again = false;
    std::shared_ptr<const ChainFolder> held = enter(folder, again);
    // A folder held from before may have been handed out and read: its reading starts again.
    if (!held || (again && ::lseek(held->fd(), 0, SEEK_SET) != 0))
        return std::make_unique<OpenedFolder>(folder); // it tells why, as before
    // Copies out of it later share the chain's hold on it rather than a handle of their own.
    return std::make_unique<OpenedFolder>(folder, std::move(held));
}

std::shared_ptr<const ChainFolder> SourceCursor::enter(const QString& folder, bool& again) {
    const QString f = withoutTrailingSeparator(folder);
    // What the path alone can tell (a fault, a path too long to be used later) it tells.
    if (!f.startsWith(QLatin1Char('/')) || QFile::encodeName(f).size() >= PATH_MAX - 1 || faultFor(f) ||
        passFault(f))
        return nullptr;
    if (!chain_) {
        root_ = Fd(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
        if (root_.fd < 0)
            return nullptr;
        chain_ = std::make_unique<FolderChain>(FolderChain::followingLinks(), root_.fd, QStringLiteral("/"));
    }
    FolderChain& chain = *chain_;
    chain.keep(chain.sharedWith(f));
    const QString at = chain.path(chain.depth());
    if (at != f) {
        const QStringView rest = QStringView(f).mid(at == QLatin1String("/") ? 1 : at.size() + 1);
        QString path = at == QLatin1String("/") ? QString() : at;
        for (const QStringView piece : rest.split(u'/')) {
            path += u'/';
            path += piece;
            // A link is followed where it stands, as the path would follow it.
            if (chain.enter(QFile::encodeName(piece.toString()), path) != FolderChain::Step::Ok)
                return nullptr;
        }
    }
    again = at == f;
    return chain.folder(); // null at "/" itself, opened by its path
}

} // namespace platform
