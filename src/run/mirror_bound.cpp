// The bound on what one mirror pass may delete, judged on the pass's plan before anything goes: a
// plan within the bound (or agreed to) is acted on, any other is reported and nothing is deleted.
// A plan the bound held stays held at later runs until a person running the job by hand agrees:
// the run it held copied the new files, so the next plan would be within the bound by count alone.
#include "run/mirror.h"

#include "run/mirror_pass.h"

bool Mirror::overBound(Pass& pass, QString& counts) {
    const long gone = pass.plannedFiles;
    long seen = pass.seenFiles;
    bool over = gone > kBoundFiles && gone * 2 > seen;
    if (over) {
        // What the pass left for its source (a disk not mounted, a folder left out) is the backup's
        // all the same.
        seen += pass.keptHeldFiles();
        over = gone * 2 > seen;
    }
    counts = QStringLiteral("%1 av %2 filer").arg(gone).arg(seen);
    return over;
}
