/*
 * Holds the session's log text and reports each change to an optional observer. append and
 * appendOnce both end in appendRaw, which converts line ends to CR LF before storing, so the
 * stored text and what the observer hears are the same; appendOnce keeps its keys for the whole
 * session.
 */
#include "core/system_log.h"

#include "platform/clock.h"

namespace {
// Every line end as CR LF, as the log box gives its text back.
QString crlf(QString t) {
    // CR LF pairs go first so they become one line end, not two: "a\r\nb\rc" becomes "a\nb\nc",
    // then "a\r\nb\r\nc".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}
} // namespace

void SystemLog::append(const QString& text) {
    appendRaw(QStringLiteral("\r\n") + platform::dateTimeText(clock_.now()) + QStringLiteral("  ") + text);
}

void SystemLog::appendOnce(const QString& key, const QString& text) {
    if (saidOnce_.contains(key))
        return;
    saidOnce_.insert(key);
    append(text);
}

void SystemLog::appendRaw(const QString& text) {
    const QString t = crlf(text);
    text_ += t;
    if (observer_.appended)
        observer_.appended(t);
}

void SystemLog::setText(const QString& text) {
    text_ = crlf(text);
    if (observer_.replaced)
        observer_.replaced();
}

void SystemLog::markError() {
    errorMarked_ = true;
    if (observer_.errorMarkChanged)
        observer_.errorMarkChanged(true);
}

void SystemLog::clearErrorMark() {
    errorMarked_ = false;
    if (observer_.errorMarkChanged)
        observer_.errorMarkChanged(false);
}
