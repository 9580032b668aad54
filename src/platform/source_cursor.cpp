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
    const QString f = withoutTrailingSeparator(folder);
    // What the path alone can tell (a fault, a path too long to be used later) it tells.
    if (!f.startsWith(QLatin1Char('/')) || QFile::encodeName(f).size() >= PATH_MAX - 1 || faultFor(f) ||
        passFault(f))
        return std::make_unique<OpenedFolder>(folder);
    if (!chain_) {
        root_ = Fd(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
        if (root_.fd < 0)
            return std::make_unique<OpenedFolder>(folder);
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
                return std::make_unique<OpenedFolder>(folder); // it tells why, as before
        }
    }
    const int fd = chain.handle();
    if (fd < 0)
        return std::make_unique<OpenedFolder>(folder);
    // A folder held from before may have been handed out and read: its reading starts again.
    if (at == f && ::lseek(fd, 0, SEEK_SET) != 0)
        return std::make_unique<OpenedFolder>(folder);
    // Copies out of it later share the chain's hold on it rather than a handle of their own.
    if (std::shared_ptr<const ChainFolder> held = chain.folder())
        return std::make_unique<OpenedFolder>(folder, std::move(held));
    return std::make_unique<OpenedFolder>(folder, fd);
}

} // namespace platform
