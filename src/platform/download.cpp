/*
 * Downloads a URL into a file under size and time limits, and puts the file in place only when the
 * whole answer arrived intact. fetch opens a QSaveFile, sends a GET whose redirects it checks
 * itself, and runs an event loop until the reply finishes or the total timer fires. The redirect,
 * header and data handlers share one result and one byte count, and the first reason to stop is
 * the one kept. isAllowedDownloadUrl checks the start address, every redirect and the final URL.
 * fetchProgram and download are thin wrappers over fetch.
 */
#include "platform/download.h"

#include "platform/events.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

namespace platform {

namespace {
// Number of LocalHttpForTests objects now alive; nested ones each add one, so local http stays
// allowed until the last of them is destroyed.
int localHttpAllowances = 0;
} // namespace

LocalHttpForTests::LocalHttpForTests() {
    ++localHttpAllowances;
}

LocalHttpForTests::~LocalHttpForTests() {
    --localHttpAllowances;
}

bool isAllowedDownloadUrl(const QString& url) {
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return localHttpAllowances > 0 && scheme == QLatin1String("http") &&
           u.host() == QLatin1String("127.0.0.1");
}

namespace {
bool isHttps(const QUrl& u) {
    return u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}
} // namespace

DownloadResult fetch(const QString& url, const QString& targetFile, const DownloadLimits& limits) {
    if (!isAllowedDownloadUrl(url) || targetFile.isEmpty())
        return DownloadResult::RefusedAddress;
    QSaveFile file(targetFile);
    if (!file.open(QIODevice::WriteOnly))
        return DownloadResult::WriteFailed;

    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    // Every redirect is looked at before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(limits.stallMs);
    QNetworkReply* reply = manager.get(request);

    DownloadResult result = DownloadResult::Ok;
    qint64 received = 0;
    // Keeps only the first reason given: a TooLarge after a TimedOut leaves TimedOut. Aborting
    // makes the reply finish, and that ends the loop.
    auto stop = [&](DownloadResult why) {
        if (result == DownloadResult::Ok)
            result = why;
        reply->abort();
    };
    // Refuses any step from https to another scheme, and any target isAllowedDownloadUrl rejects;
    // otherwise redirectAllowed lets Qt follow it, up to five steps.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& to) {
        const bool downgrade = isHttps(reply->url()) && !isHttps(to);
        if (downgrade || !isAllowedDownloadUrl(to.toString()))
            stop(DownloadResult::UnsafeRedirect);
        else
            emit reply->redirectAllowed();
    });
    // A Content-Length above maxBytes stops the download before any body is written; a maxBytes of
    // 0 sets no limit.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (limits.maxBytes > 0 && length.isValid() && length.toLongLong() > limits.maxBytes)
            stop(DownloadResult::TooLarge);
    });
    // The running count is checked as well, because a server may send more than it announced or
    // announce nothing. Once a reason to stop is set, later data is dropped unread.
    auto take = [&] {
        if (result != DownloadResult::Ok || reply->bytesAvailable() <= 0)
            return;
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (limits.maxBytes > 0 && received > limits.maxBytes)
            stop(DownloadResult::TooLarge);
        else if (file.write(chunk) != chunk.size())
            stop(DownloadResult::WriteFailed);
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { stop(DownloadResult::TimedOut); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // totalMs bounds the whole download, while stallMs on the request only ends a transfer that
    // stops moving. The loop is skipped when the reply has already finished.
    timer.start(limits.totalMs);
    if (!reply->isFinished()) {
        NestedLoop nested;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    timer.stop();

    // Takes whatever arrived after the last readyRead.
    take();
    // The order of these checks matters: a 200 with Content-Length 1000 and 600 bytes received
    // becomes Incomplete even when the reply also reports an error, because that test comes before
    // the Failed one.
    if (result == DownloadResult::Ok) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (reply->error() == QNetworkReply::OperationCanceledError ||
            reply->error() == QNetworkReply::TimeoutError)
            result = DownloadResult::TimedOut;
        else if (status >= 200 && status < 300 && length.isValid() && received < length.toLongLong())
            result = DownloadResult::Incomplete; // the connection ended before the whole answer
        else if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300)
            result = DownloadResult::Failed;
        else if (!isAllowedDownloadUrl(reply->url().toString()))
            result = DownloadResult::UnsafeRedirect;
        else if (length.isValid() && length.toLongLong() != received)
            result = DownloadResult::Incomplete;
    }
    // The reply is deleted while the locals that its handlers capture still exist.
    delete reply;
    // cancelWriting leaves whatever stood at the target name untouched, since the save file is
    // never committed.
    if (result != DownloadResult::Ok) {
        file.cancelWriting();
        return result;
    }
    // What is still buffered meets a full disk only now; the commit would put the short file in place.
    if (!file.flush()) {
        file.cancelWriting();
        return DownloadResult::WriteFailed;
    }
    return file.commit() ? DownloadResult::Ok : DownloadResult::WriteFailed;
}

// Each read bit gains its execute bit, so a downloaded file with mode 0644 ends up 0755. If the
// bits cannot be set, the file is removed.
DownloadResult fetchProgram(const QString& url, const QString& targetFile, const DownloadLimits& limits) {
    const DownloadResult r = fetch(url, targetFile, limits);
    if (r != DownloadResult::Ok)
        return r;
    QFileDevice::Permissions p = QFile::permissions(targetFile);
    if (p & QFileDevice::ReadOwner)
        p |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (p & QFileDevice::ReadGroup)
        p |= QFileDevice::ExeGroup;
    if (p & QFileDevice::ReadOther)
        p |= QFileDevice::ExeOther;
    if (!QFile::setPermissions(targetFile, p)) {
        QFile::remove(targetFile);
        return DownloadResult::WriteFailed;
    }
    return DownloadResult::Ok;
}

bool isExecutableFile(const QString& path) {
    const QFileInfo fi(path);
    return fi.isFile() && fi.isExecutable();
}

// Only Ok counts as success; every other result comes back as false.
bool download(const QString& url, const QString& targetFile, int timeoutMs) {
    return fetch(url, targetFile, {timeoutMs, timeoutMs, 0}) == DownloadResult::Ok;
}

} // namespace platform
