/*
 * Helpers the folder synchronisation uses outside the engine: reading and writing the two folder
 * histories in the program folder's ini file, mapping a folder on one side to its counterpart on
 * the other, rejecting a pair where one folder is inside the other, and building the log texts and
 * the saved log's name. The ini file holds one line per side, each entry ended by '*', and an
 * optional third line with the pairing mark that says the two lists match index by index. withPair
 * and writeHistories keep that pairing, and readHistories trusts it only when both lists are
 * equally long. startLog opens a run's two logs and saveLog stores the finished one under a name
 * built from the run's counts.
 */
#include "foldersync/sync_logic.h"

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "platform/vb.h"
#include "run/run_log.h"

#include <QFileInfo>

namespace synclogic {

QString historyFile(const QString& programFolder) {
    return platform::joinPath(programFolder, QStringLiteral("setup_synkmappar.ini"));
}

// Empty pieces are dropped, so "a*b*" gives a and b, and "**" or "" gives an empty list.
QStringList historyEntries(const QString& line) {
    QStringList out;
    for (const QString& piece : platform::Split(line, QStringLiteral("*")))
        if (!piece.isEmpty())
            out << piece;
    return out;
}

Histories readHistories(const QString& path) {
    Histories h;
    // Unpaired until the mark is found; a missing file gives empty lists.
    h.paired = false;
    if (!QFileInfo::exists(path))
        return h;
    // Every line written is empty or ends in "*". A line break inside a folder name cuts its
    // line short and makes more than two lines; what follows then belongs to no field.
    const auto whole = [](const QString& line) { return line.isEmpty() || line.endsWith(QLatin1Char('*')); };
    try {
        const QStringList lines = platform::readLines(path);
        // A first line not ending in '*' was cut by a folder name, so neither list is read.
        if (lines.isEmpty() || !whole(lines.at(0)))
            return h;
        h.mapp1 = historyEntries(lines.at(0));
        // The mark follows the two lists as a line of its own: a line a folder name broke ends in "*".
        const bool marked = lines.size() == 3 && lines.at(2) == QLatin1String(kPairedMark);
        // Two lines give both lists unpaired. Three give them only with the mark on the third, and
        // four or more leave mapp2 empty.
        if ((lines.size() == 2 || marked) && whole(lines.at(1))) {
            h.mapp2 = historyEntries(lines.at(1));
            // partner picks by index, so lists of different lengths cannot stay paired.
            h.paired = marked && h.mapp1.size() == h.mapp2.size();
        }
    } catch (const platform::RunError&) {
        // An unreadable file leaves the histories empty; the window stays usable.
    }
    return h;
}

// '*' separates entries and line breaks separate the lists, so text holding either would corrupt
// the file.
bool historyCanHold(const QString& text) {
    return !text.contains(QLatin1Char('*')) && !text.contains(QLatin1Char('\r')) &&
           !text.contains(QLatin1Char('\n'));
}

// Example: paired {A,B}/{X,Y} and the new pair (A,Z): it is not present, index 0 shares A and is
// removed, and prepending gives {A,B}/{Z,Y}. Unusable text returns h unchanged.
Histories withPair(Histories h, const QString& mapp1, const QString& mapp2) {
    if (mapp1.isEmpty() || mapp2.isEmpty() || !historyCanHold(mapp1) || !historyCanHold(mapp2))
        return h;
    // Without a trustworthy pairing, the old entries are dropped and only the new pair is kept.
    if (!h.paired || h.mapp1.size() != h.mapp2.size())
        return {{mapp1}, {mapp2}, true};
    for (qsizetype i = 0; i < h.mapp1.size(); ++i)
        if (h.mapp1.at(i) == mapp1 && h.mapp2.at(i) == mapp2)
            return h;
    // Walks backwards so removeAt does not shift entries still to be checked.
    for (qsizetype i = h.mapp1.size() - 1; i >= 0; --i)
        if (h.mapp1.at(i) == mapp1 || h.mapp2.at(i) == mapp2) {
            h.mapp1.removeAt(i);
            h.mapp2.removeAt(i);
        }
    h.mapp1.prepend(mapp1);
    h.mapp2.prepend(mapp2);
    return h;
}

QString partner(const QStringList& chosenList, const QStringList& otherList, int index, bool paired) {
    // An unpaired history or a bad index gives an empty partner.
    if (!paired || chosenList.size() != otherList.size() || index < 0 || index >= otherList.size())
        return {};
    return otherList.at(index);
}

QString historyLine(const QStringList& list) {
    QString line;
    // At most kSavedEntries entries per side are written.
    for (qsizetype i = 0; i < list.size() && i < kSavedEntries; ++i)
        line += list.at(i) + QLatin1Char('*');
    return line;
}

void writeHistories(const QString& path, const Histories& h) {
    QStringList lines{historyLine(h.mapp1), historyLine(h.mapp2)};
    // The mark goes on its own third line, which is where readHistories looks for it.
    if (h.paired)
        lines << QLatin1String(kPairedMark);
    platform::writeLines(path, lines);
}

// Example: folder "/a/b/c", fromRoot "/a/", toRoot "/x": root "/a", rest "/b/c", which becomes
// "b/c", giving "/x/b/c/". The root folder itself maps to toRoot with a trailing '/'. The folder
// must begin with fromRoot.
QString pairTarget(const QString& folder, const QString& fromRoot, const QString& toRoot) {
    const QString root = platform::withoutTrailingSeparator(fromRoot);
    QString rest = platform::withoutTrailingSeparator(folder).mid(root.length());
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    const QString target = rest.isEmpty() ? toRoot : platform::joinPath(toRoot, rest);
    return platform::withTrailingSeparator(target);
}

QString pairProblem(const QString& mapp1, const QString& mapp2) {
    // An empty field is no pair problem here; an empty result means no problem.
    if (mapp1.isEmpty() || mapp2.isEmpty())
        return {};
    for (const QString& folder : {mapp1, mapp2})
        if (!folder.startsWith(QLatin1Char('/')))
            return QStringLiteral("Mappen \"") + folder +
                   QStringLiteral("\" är ingen fullständig sökväg. Ange hela sökvägen, från /.");
    // Compared by identity: a second name for a folder (a link, a bind mount) is the same folder.
    const platform::PlacedFolder a = platform::placeFolder(mapp1), b = platform::placeFolder(mapp2);
    const bool bInA = platform::isSameOrInside(b, a), aInB = platform::isSameOrInside(a, b);
    const QString why = QStringLiteral(" En mapp kan inte synkroniseras med en mapp som ligger i den själv.");
    // Each folder inside the other means both names lead to one folder.
    if (aInB && bInA)
        return QStringLiteral("Mapp 1 och Mapp 2 är samma mapp. Välj två olika mappar.");
    if (bInA)
        return QStringLiteral("Mapp 2 ligger i Mapp 1.") + why;
    if (aInB)
        return QStringLiteral("Mapp 1 ligger i Mapp 2.") + why;
    return {};
}

// Example: "*.txt; " selects, while " ; " or "" (split gives one empty piece) selects nothing.
bool patternSelectsNothing(const QString& pattern) {
    for (const QString& piece : pattern.split(QLatin1Char(';')))
        if (!piece.trimmed().isEmpty())
            return false;
    return true;
}

namespace {
QString simulatedPrefix(bool simulated) {
    return simulated ? QStringLiteral("Simulerad ") : QString();
}
} // namespace

QString headerLine(const QDateTime& now, bool simulated) {
    return simulatedPrefix(simulated) + QStringLiteral("Mappsynkronisering utförd ") +
           runlog::headStamp(platform::dateText(now), now.toString(QStringLiteral("HH:mm")));
}

QString copiedVerb(bool simulated) {
    return simulated ? QStringLiteral("skulle kopieras") : QStringLiteral("kopierades");
}

// Two lines: finished or cancelled, then the copied count.
QStringList summary(const SyncCounts& c, bool cancelled, bool simulated) {
    return {cancelled ? QStringLiteral("Mappsynkronisering avbröts.")
                      : QStringLiteral("Mappsynkronisering klar."),
            platform::fileCount(c.antal_kopierade) + QLatin1Char(' ') + copiedVerb(simulated) +
                QLatin1Char('.')};
}

QStringList summaryBlock(const SyncCounts& c, bool cancelled, bool simulated) {
    const QString verb = QLatin1Char(' ') + copiedVerb(simulated);
    // Layout: a blank line, the summary's two lines, two blank lines, then the counts.
    QStringList lines{QString()};
    lines << summary(c, cancelled, simulated) << QString() << QString();
    lines << platform::fileCount(c.antal_kopierade) + verb + QStringLiteral(" totalt")
          << platform::fileCount(c.antal_nya, QStringLiteral("ny"), QStringLiteral("nya")) + verb +
                 QStringLiteral(" (exkl. ev. skyddade filer)")
          << platform::fileCount(c.antal_ändrade, QStringLiteral("ändrad"), QStringLiteral("ändrade")) +
                 verb + QStringLiteral(" (exkl. ev. skyddade filer)")
          << platform::fileCount(c.antal_skyddade, QStringLiteral("skyddad"), QStringLiteral("skyddade")) +
                 verb;
    // The failure count keeps the two blanks the log has always had before it.
    if (c.antal_fel_filstorlek == 0)
        lines << QStringLiteral("  ") + platform::fileCount(c.antal_misslyckade) +
                     QStringLiteral(" misslyckades");
    else
        lines << QStringLiteral("  ") + platform::fileCount(c.antal_misslyckade + c.antal_fel_filstorlek) +
                     QStringLiteral(" misslyckades, varav ") + QString::number(c.antal_fel_filstorlek) +
                     QStringLiteral(" p.g.a fel filstorlek efter kopiering");
    // The unreadable-folder line appears only when some folder could not be read.
    if (c.antal_olästa_mappar > 0)
        lines << unreadableText(c);
    // The copied megabytes, written with two decimals.
    lines << platform::Format(c.kopierade_mb, QStringLiteral("0.00")) + QStringLiteral(" MB");
    return lines;
}

QString unreadableText(const SyncCounts& c) {
    return platform::countText(c.antal_olästa_mappar, QStringLiteral("mapp kunde inte läsas"),
                               QStringLiteral("mappar kunde inte läsas"));
}

namespace {
QString simulatedMark(bool simulated) {
    return simulated ? QStringLiteral(" (simulerad)") : QString();
}
// Shared by the system and window end lines, so both report the same counts.
QString copiedText(const SyncCounts& c, bool simulated) {
    QString text =
        platform::fileCount(c.antal_kopierade) + QLatin1Char(' ') + copiedVerb(simulated) + QLatin1Char('.');
    if (c.antal_olästa_mappar > 0)
        text += QLatin1Char(' ') + unreadableText(c) + QLatin1Char('.');
    return text;
}
} // namespace

QString endSystemLine(const SyncCounts& c, bool cancelled, bool simulated) {
    return (cancelled ? QStringLiteral("Mappsynkronisering avbröts. ")
                      : QStringLiteral("Mappsynkronisering klar. ")) +
           copiedText(c, simulated) + simulatedMark(simulated);
}

QString endWindowLine(const SyncCounts& c, bool cancelled, bool simulated) {
    // A cancelled run's window line omits the counts.
    if (cancelled)
        return QStringLiteral(" Mappsynkroniseringen avbröts.") + simulatedMark(simulated);
    return QStringLiteral(" Mappsynkronisering klar. ") + copiedText(c, simulated) + simulatedMark(simulated);
}

// The timestamp's colons become dots before they go into a file name.
QString savedLogName(const QDateTime& start, long copied, double megabytes, long errors, bool simulated) {
    QString name =
        QStringLiteral("log ") + platform::dateTimeText(start).replace(QLatin1Char(':'), QLatin1Char('.')) +
        QLatin1Char(' ') + simulatedPrefix(simulated) + QStringLiteral("Mappsynkronisering. ") +
        platform::fileCount(copied) + QLatin1Char(' ') + copiedVerb(simulated) + QStringLiteral(". ") +
        platform::Format(megabytes, QStringLiteral("0.00")) + QStringLiteral(" MB.");
    if (errors > 0)
        name += QStringLiteral(" Fel uppstod!");
    // A name ending in "!" gets a dot, so "txt" becomes the extension.
    if (!name.endsWith(QLatin1Char('.')))
        name += QLatin1Char('.');
    return name + QStringLiteral("txt");
}

void startLog(const QString& programFolder, const QDateTime& now, bool simulated) {
    // Either log failing to open is ignored, and the run goes on without it. The run log starts
    // with its header between blank lines, and the error log with a blank line.
    try {
        platform::writeLines(runlog::logPath(programFolder),
                             {QString(), headerLine(now, simulated), QString()});
    } catch (const platform::RunError&) {
    }
    try {
        platform::writeLines(runlog::errLogPath(programFolder), {QString()});
    } catch (const platform::RunError&) {
    }
}

QString saveLog(const QString& programFolder, const QDateTime& start, long copied, double megabytes,
                long errors, bool simulated) {
    // saveLogAs asks for a name by number, and each is made from the same base name through
    // nthSavedLogName.
    return runlog::saveLogAs(programFolder, [&](int nth) {
        return runlog::nthSavedLogName(savedLogName(start, copied, megabytes, errors, simulated), nth);
    });
}

} // namespace synclogic
