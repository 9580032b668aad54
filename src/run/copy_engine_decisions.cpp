// What the copy rule decides of a file and how the run words it: plain functions of their values,
// without the engine.
#include "run/copy_engine.h"

#include "platform/paths.h"
#include "platform/vb.h"

// Newer wins only one way: a target is replaced when the source is at least two seconds later.
// Source 1000 and target 998 give Replace; target 999, or any later target, gives Unchanged.
CopyDecision decideCopy(bool targetExists, qint64 sourceTime, qint64 targetTime) {
    if (!targetExists)
        return CopyDecision::New;
    return sourceTime - targetTime >= 2 ? CopyDecision::Replace : CopyDecision::Unchanged;
}

CopyDecision decideCopy(qint64 sourceTime, qint64 sourceSize, qint64 targetTime, qint64 targetSize,
                        std::optional<qint64> recordedSourceTime) {
    // Either way: a source put back to an older content (an unzip, a copy keeping another
    // machine's time) is as changed as a newer one.
    const qint64 apart = sourceTime - recordedSourceTime.value_or(targetTime);
    // Without a recorded time, the target's own time is compared. Take equal sizes and source
    // 1000: target 1001 gives apart -1, so Unchanged; target 1003 gives apart -3, so Replace. A
    // size difference alone is enough to replace.
    return apart >= 2 || apart <= -2 || targetSize != sourceSize ? CopyDecision::Replace
                                                                 : CopyDecision::Unchanged;
}

double megabytes(qint64 bytes) {
    return double(bytes) / 1000.0 / 1000.0;
}

// Empty files are never excluded by size. Example: 2,500,000 bytes against maxMb "2" gives 2.5 MB,
// which is more than 2, so the file is excluded.
bool excludedBySize(qint64 bytes, const QString& maxMb) {
    if (maxMb.isEmpty() || bytes == 0)
        return false;
    return megabytes(bytes) > localeNumber(maxMb);
}

bool excludedByType(const QString& sourcePath, const QString& excludedTypes) {
    if (excludedTypes.isEmpty())
        return false;
    const qsizetype dot = sourcePath.lastIndexOf('.');
    // A path without a dot takes the whole path as its extension. Otherwise "a/b.TXT" gives
    // ".txt".
    const QString ext = (QStringLiteral(".") + (dot < 0 ? sourcePath : sourcePath.mid(dot + 1))).toLower();
    const QString types = excludedTypes.toLower();
    // The substring test is only a quick rejection. Splitting "*.tmp;*.bak" on "*." gives "",
    // "tmp;" and "bak". With the semicolons removed, only whole entries match, so ".tm" is not
    // taken for ".tmp".
    if (!types.contains(ext))
        return false;
    const QStringList pieces = types.split(QStringLiteral("*."));
    for (QString piece : pieces) {
        piece.remove(';');
        if (QStringLiteral(".") + piece == ext)
            return true;
    }
    return false;
}

bool excludedByName(const QString& fileName, const QString& excludedNames) {
    if (excludedNames.isEmpty())
        return false;
    // Whole entries only: "desktop.ini" must not leave out "top.ini".
    for (const QString& entry : excludedNames.split(QLatin1Char(';')))
        if (!entry.trimmed().isEmpty() && entry.trimmed().compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString fileDisplayText(int k, int n, const QString& fileName, qint64 bytes) {
    const QString head = QString::number(k) + '/' + QString::number(n);
    const double mb = megabytes(bytes);
    // Up to 5 MB no size is shown. 12,340,000 bytes shows as 12.34 MB with two decimals.
    if (mb <= 5)
        return head + ' ' + fileName;
    return head + QStringLiteral(" (") + platform::Format(mb, QStringLiteral("0.00")) +
           QStringLiteral(" MB) ") + fileName;
}

QString diskFullText(const QString& backupFolder, qint64 freeBytes) {
    QString free;
    // freeBytes -1 leaves out the free-space part. 1,500,000,000 bytes is 1500 MB, which reaches
    // the 1000 MB mark, so it shows as 1.50 GB.
    if (freeBytes >= 0) {
        const double mb = megabytes(freeBytes);
        free = mb >= 1000 ? platform::Format(mb / 1000, QStringLiteral("0.00")) + QStringLiteral(" GB")
                          : platform::Format(mb, QStringLiteral("0.00")) + QStringLiteral(" MB");
        free = QStringLiteral(" (") + free + QStringLiteral(" ledigt)");
    }
    return QStringLiteral("Körningen avbröts. Disken med backupmappen \"") +
           platform::withoutTrailingSeparator(backupFolder) + QStringLiteral("\" är full") + free +
           QStringLiteral(". Frigör utrymme på disken eller välj en annan backupmapp för jobbet.");
}

QString percentText(long done, long total) {
    // A total of zero or less is divided as 1. Done 1 of 4 gives 25.0%.
    if (total <= 0)
        total = 1;
    return platform::Format(double(done) / double(total) * 100.0, QStringLiteral("0.0")) + '%';
}
