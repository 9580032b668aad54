#include "platform/source_cursor.h"

#include "platform/errors.h"
#include "platform/paths.h"

#include <QFile>
#include <QStringView>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
} // namespace

int SourceCursor::openIn(int parent, const QString& name) {
    return ::openat(parent, QFile::encodeName(name).constData(), kFlags);
}

std::unique_ptr<OpenedFolder> SourceCursor::open(const QString& folder) {
    const QString f = withoutTrailingSeparator(folder);
    // What the path alone can tell (a fault, a path too long to be used later) it tells.
    if (!f.startsWith(QLatin1Char('/')) || QFile::encodeName(f).size() >= PATH_MAX - 1 || faultFor(f) ||
        passFault(f))
        return std::make_unique<OpenedFolder>(folder);
    if (root_.fd < 0) {
        root_ = Fd(::open("/", kFlags));
        if (root_.fd < 0)
            return std::make_unique<OpenedFolder>(folder);
    }
    while (!chain_.empty() && !isSameOrBelow(f, chain_.back().path))
        chain_.pop_back();
    auto handOut = [&](Held& h) {
        if (h.read && ::lseek(h.fd.fd, 0, SEEK_SET) != 0)
            return std::make_unique<OpenedFolder>(folder);
        h.read = true;
        return std::make_unique<OpenedFolder>(folder, h.fd.fd);
    };
    if (f == QLatin1String("/")) {
        chain_.clear();
        Held root{f, Fd(::fcntl(root_.fd, F_DUPFD_CLOEXEC, 0))};
        if (root.fd.fd < 0)
            return std::make_unique<OpenedFolder>(folder);
        chain_.push_back(std::move(root));
        return handOut(chain_.back());
    }
    if (!chain_.empty() && chain_.back().path == f)
        return handOut(chain_.back());
    QString at = chain_.empty() || chain_.back().path == QLatin1String("/") ? QString() : chain_.back().path;
    for (const QStringView piece : QStringView(f).mid(at.size() + 1).split(u'/')) {
        const int parent = chain_.empty() ? root_.fd : chain_.back().fd.fd;
        at += u'/';
        at += piece;
        Fd fd(openIn(parent, piece.toString()));
        if (fd.fd < 0)
            return std::make_unique<OpenedFolder>(folder); // it tells why, as before
        chain_.push_back(Held{at, std::move(fd)});
        // Trimmed on the way down too: a folder a thousand levels deep asked for first would
        // otherwise hold a handle per level until it is reached.
        if (chain_.size() > held_)
            chain_.erase(chain_.begin(), chain_.begin() + qsizetype(chain_.size() - held_ / 2));
    }
    return handOut(chain_.back());
}

} // namespace platform
