/*
 * Keeps a desktop entry in the user's autostart folder that starts this executable, and reads it
 * back. setAutostart writes the entry with desktopExecValue, which quotes the running executable's
 * path for the Exec key, or deletes the entry. isAutostartEnabled reads the "[Desktop Entry]"
 * group, recovers the program from Exec with desktopExecProgram and compares it with this
 * executable by canonical path. An entry marked hidden or disabled, or one naming another program,
 * counts as off.
 */
#include "platform/autostart.h"

#include "platform/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

namespace {
const QString kFileName = QStringLiteral("tamrel-backup.desktop");

// The canonical path resolves links, so the entry names the real file; where it cannot be resolved
// (empty result) the path Qt reports is used as it is.
QString executablePath() {
    const QString p = QCoreApplication::applicationFilePath();
    const QString canonical = QFileInfo(p).canonicalFilePath();
    return canonical.isEmpty() ? p : canonical;
}

// Equal strings match without touching the disk; otherwise both sides are canonicalized, and a
// path that does not resolve matches nothing, so two missing files never count as the same.
bool sameExecutable(const QString& a, const QString& b) {
    if (a == b)
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}
} // namespace

QString autostartFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/") + kFileName;
}

// Example: /opt/a$b%c becomes /opt/a\$b%c after quoting, /opt/a\\$b%c after doubling and
// /opt/a\\$b%%c after the field-code escape, then it is wrapped in double quotes.
QString desktopExecValue(const QString& executable) {
    // Inside double quotes '"', '`', '$' and '\' are escaped with '\'; the string-value escape
    // then doubles every '\' again; '%' starts a field code and is written "%%".
    QString quoted;
    for (const QChar c : executable) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted.replace('\\', QStringLiteral("\\\\"));
    quoted.replace('%', QStringLiteral("%%"));
    return '"' + quoted + '"';
}

// Reverses desktopExecValue: "/opt/a\\$b%%c" becomes "/opt/a\$b%c" after the first pass and
// /opt/a$b%c after the quote pass.
QString desktopExecProgram(const QString& execValue) {
    // Undo the string-value escapes first, then the quoting of the first argument.
    QString v;
    for (qsizetype i = 0; i < execValue.size(); ++i) {
        const QChar c = execValue.at(i);
        if (c == '\\' && i + 1 < execValue.size()) {
            const QChar n = execValue.at(++i);
            v += n == 's' ? QChar(' ') : n == 'n' ? QChar('\n') : n == 't' ? QChar('\t') : n;
        } else if (c == '%' && i + 1 < execValue.size() && execValue.at(i + 1) == '%') {
            v += '%';
            ++i;
        } else {
            v += c;
        }
    }
    v = v.trimmed();
    QString program;
    if (v.startsWith('"')) {
        for (qsizetype i = 1; i < v.size(); ++i) {
            const QChar c = v.at(i);
            if (c == '\\' && i + 1 < v.size()) {
                program += v.at(++i);
            } else if (c == '"') {
                break;
            } else {
                program += c;
            }
        }
        // A quoted program with no closing quote runs to the end of the value.
        return program;
    }
    // An unquoted value's program is the text up to its first space.
    return v.section(' ', 0, 0);
}

// Only keys inside the "[Desktop Entry]" group count, and a later Exec replaces an earlier one.
// Hidden=true or X-GNOME-Autostart-enabled=false answers false at once.
bool isAutostartEnabled() {
    QStringList lines;
    try {
        if (!QFileInfo(autostartFile()).isFile())
            return false;
        // readLines may throw; any exception, like a missing file, means autostart is off.
        lines = readLines(autostartFile());
    } catch (...) {
        return false;
    }
    QString exec;
    bool inEntry = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Exec"))
            exec = value;
        else if (key == QLatin1String("Hidden") &&
                 value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return false;
        else if (key == QLatin1String("X-GNOME-Autostart-enabled") &&
                 value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return !exec.isEmpty() && sameExecutable(desktopExecProgram(exec), executablePath());
}

// A dangling link does not exist for QFileInfo::exists but is still removed. Answers true when
// there is nothing to remove.
bool setAutostart(bool enabled) {
    const QString file = autostartFile();
    if (!enabled) {
        if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink())
            return true;
        return QFile::remove(file);
    }
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Tamrel Backup\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n")
                             .arg(desktopExecValue(executablePath()));
    // QSaveFile writes beside the entry and replaces it only on commit, so an existing entry stays
    // whole until the new one is complete.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    // Flushed first: a full disk says so only then, and the commit would put an empty file in place.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace platform
