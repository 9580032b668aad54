// The bound on what one mirror pass may delete, judged on the pass's plan before anything goes: a
// plan within the bound (or agreed to) is acted on, any other is reported and nothing is deleted.
// A plan the bound held stays held at later runs until a person running the job by hand agrees:
// the run it held copied the new files, so the next plan would be within the bound by count alone.
#include "run/mirror.h"

#include "platform/paths.h"
#include "run/mirror_pass.h"

namespace {
// What an unattended run that held a mirror says the owner can do about it.
QString wayOut() {
    return QStringLiteral(
        "Så släpper du fram speglingen: kör jobbet en gång för hand med Spegla ikryssat och "
        "svara Ja på frågan om att radera. Till dess raderas inget i den här backupen.");
}
} // namespace

bool Mirror::withinBound(const MirrorJob& job, const QString& main, const QString& root, Pass& pass) {
    const QString at = platform::withoutTrailingSeparator(root);
    const bool held = job.heldRoots.contains(at);
    const long gone = pass.plannedFiles;
    if (pass.plannedFiles + pass.plannedFolders == 0) {
        // The source holds again what the backup holds: nothing is left to agree to.
        if (held && !pass.planFailed)
            boundReleased << at;
        return true;
    }
    long seen = pass.seenFiles;
    bool over = gone > kBoundFiles && gone * 2 > seen;
    if (over) {
        seen += pass.keptHeldFiles();
        over = gone * 2 > seen;
    }
    if (!over && !held)
        return true;
    const QString counts = QStringLiteral("%1 av %2 filer").arg(gone).arg(seen);
    const QString jobName = QLatin1Char('"') + job.job.name + QLatin1Char('"');
    const QString lead =
        over ? QStringLiteral("Speglingen av jobbet ") + jobName + QStringLiteral(" skulle radera ") +
                   counts + QStringLiteral(" i backupen\r\n") + at +
                   QStringLiteral("\r\n\r\nSå mycket raderas sällan med avsikt: huvudmappen ") + main +
                   QStringLiteral(" kan vara en annan disk, en tom disk eller en disk som inte är ansluten.")
             : QStringLiteral("Speglingen av jobbet ") + jobName +
                   QStringLiteral(" hölls tillbaka vid en tidigare körning och skulle nu radera ") + counts +
                   QStringLiteral(" i backupen\r\n") + at + QStringLiteral("\r\n\r\nHuvudmappen är ") + main +
                   QLatin1Char('.');
    if (view_->confirmLargeDeletion(
            lead + QStringLiteral("\r\n\r\nJa: filerna raderas ur backupen.\r\nNej: inget raderas i "
                                  "backupen; filerna kopieras ändå, och speglingen väntar tills du svarar Ja "
                                  "vid en körning för hand."))) {
        if (held)
            boundReleased << at;
        return true;
    }
    // The folders it held and the errors it met are said, as an acted-on plan says them.
    pass.sayOnly();
    reportHold(over ? QStringLiteral("speglingen skulle ha raderat ") + counts +
                          QStringLiteral(" i dess backup, mer än hälften")
                    : QStringLiteral("en tidigare spegling av den hölls tillbaka och inte har godkänts "
                                     "(speglingen skulle ha raderat ") +
                          counts + QStringLiteral(" i dess backup)"),
               main, root);
    view_->runLog(wayOut());
    boundHeld << at;
    return false;
}
