/*
 * Reads and writes a job's run memory: a head line followed by tagged lines for mount roots, held
 * mirrors and disk identities. read gives an empty memory when the file is absent, empty or has a
 * foreign head, and reports a failed read through takenAsAbsent. write always writes the current
 * head.
 */
#include "core/run_memory.h"

#include "platform/errors.h"

namespace {
const QString kHeadFirst = QStringLiteral("Tamrel Backup, minne 1");
const QString kHead = QStringLiteral("Tamrel Backup, minne 2");
const QString kMountRoot = QStringLiteral("enhet: ");
// The identity first: it holds no tab, a folder's name may.
const QString kDisk = QStringLiteral("disk: ");
const QString kHeld = QStringLiteral("hållen spegling: ");
} // namespace

RunMemory RunMemory::read(const JobFiles& job) {
    RunMemory m;
    if (!job.hasFile(kFile))
        return m;
    QStringList lines;
    try {
        lines = job.readFile(kFile);
        // Left empty or cut short by a full disk, or written by what is not this program.
        if (lines.isEmpty())
            platform::throwError(62);
        // Only the prefix that both heads share is checked, so "minne 3" passes here as no damage
        // and is then dropped as unknown at the exact comparison below.
        if (!lines[0].startsWith(kHead.left(kHead.size() - 1)))
            platform::throwError(13);
    } catch (const platform::RunError& e) {
        job.takenAsAbsent(kFile, e);
        return m;
    }
    if (lines.value(0) != kHead && lines.value(0) != kHeadFirst)
        return m;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(kMountRoot) && line.size() > kMountRoot.size()) {
            m.mountRoots << line.mid(kMountRoot.size());
        } else if (line.startsWith(kHeld) && line.size() > kHeld.size()) {
            m.held << line.mid(kHeld.size());
        } else if (line.startsWith(kDisk)) {
            const qsizetype tab = line.indexOf(QLatin1Char('\t'));
            // For "disk: X\tP", the key is P and the value is X, and both must be non-empty.
            if (tab > kDisk.size() && tab + 1 < line.size())
                m.disks.insert(line.mid(tab + 1), line.mid(kDisk.size(), tab - kDisk.size()));
        }
    }
    return m;
}

void RunMemory::write(const JobFiles& job) const {
    QStringList lines{kHead};
    for (const QString& f : mountRoots)
        lines << kMountRoot + f;
    // Empty identities are skipped because read would drop them anyway.
    for (auto it = disks.begin(); it != disks.end(); ++it)
        if (!it.value().isEmpty())
            lines << kDisk + it.value() + QLatin1Char('\t') + it.key();
    for (const QString& root : held)
        lines << kHeld + root;
    job.writeFile(kFile, lines);
}
