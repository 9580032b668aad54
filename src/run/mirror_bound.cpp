// The bound on what one mirror pass may delete, judged on the pass's plan before anything goes: a
// plan within the bound (or agreed to) is acted on, any other is reported and nothing is deleted.
#include "run/mirror.h"

#include "platform/paths.h"

bool Mirror::withinBound(const QString& main, const QString& root, long gone, long seen) {
    if (gone <= kBoundFiles || gone * 2 <= seen)
        return true;
    const QString shown = platform::withoutTrailingSeparator(root);
    const QString counts = QStringLiteral("%1 av %2 filer").arg(gone).arg(seen);
    if (view_->confirmLargeDeletion(
            QStringLiteral("Speglingen skulle radera ") + counts + QStringLiteral(" i backupen\r\n") + shown +
            QStringLiteral("\r\n\r\nSå mycket raderas sällan med avsikt: huvudmappen ") + main +
            QStringLiteral(" kan vara en annan disk, en tom disk eller en disk som inte är ansluten.\r\n"
                           "Vill du radera filerna ändå trycker du OK.")))
        return true;
    reportHold(QStringLiteral("speglingen skulle ha raderat ") + counts +
                   QStringLiteral(" i dess backup, mer än hälften"),
               main, root);
    return false;
}
