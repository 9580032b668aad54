/*
 * Runs platform::fetch against a local HTTP server, one route per kind of reply, and checks both
 * the DownloadResult and the names the target folder holds afterwards: the target file on Ok,
 * nothing at all on any refusal. Each test keeps a LocalHttpForTests object alive across its
 * fetches to the local server, while a fetch to an outside address returns RefusedAddress. The
 * full-disk test mounts a small tmpfs first and is skipped where that cannot be done.
 */
#include "platform/download.h"
#include "support/fixture.h"
#include "support/http_server.h"
#include "support/small_disk.h"

#include <QDir>

using platform::DownloadResult;
using platform::fetch;

namespace {
// The names in a folder: a failed download leaves nothing behind, not even a temporary file.
QStringList namesIn(const QString& folder) {
    // QDir::Hidden is included so that a leftover file whose name starts with a dot would also be
    // seen.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}
} // namespace

TEST(DownloadLimits, EachRefusalHasItsReasonAndLeavesNoFile) {
    platform::LocalHttpForTests allowLocalServer;
    LocalHttpServer server;
    server.on("/ok", QByteArray("700\r\n"));
    server.on("/stor", QByteArray(2000, 'x'));
    server.on("/kort", LocalHttpServer::Reply{"200 OK", "bara en del", {}, false, 5000});
    server.on("/tyst", LocalHttpServer::Reply{"200 OK", {}, {}, true, -1});
    server.on("/till-http", LocalHttpServer::Reply{"302 Found", {}, "http://www.tamrel.se/x", false, -1});
    server.on("/vidare", LocalHttpServer::Reply{"302 Found", {}, server.base().toUtf8() + "/ok", false, -1});

    struct Case {
        const char* path;
        platform::DownloadLimits limits;
        DownloadResult expected;
    };
    // Reading the rows: /stor sends 2000 bytes, refused as TooLarge under a third limit of 1000
    // and let through under 0; /tyst times out whether the first or the second limit is the short
    // 300.
    const Case cases[] = {
        {"/ok", {5000, 5000, 1000}, DownloadResult::Ok},
        {"/vidare", {5000, 5000, 1000}, DownloadResult::Ok},
        {"/stor", {5000, 5000, 1000}, DownloadResult::TooLarge},
        {"/stor", {5000, 5000, 0}, DownloadResult::Ok},
        {"/kort", {5000, 5000, 0}, DownloadResult::Incomplete},
        {"/tyst", {5000, 300, 0}, DownloadResult::TimedOut},
        {"/tyst", {300, 5000, 0}, DownloadResult::TimedOut},
        {"/till-http", {5000, 5000, 0}, DownloadResult::UnsafeRedirect},
        {"/saknas", {5000, 5000, 0}, DownloadResult::Failed},
    };
    for (const Case& c : cases) {
        QTemporaryDir d;
        const QString target = d.path() + "/fil.txt";
        EXPECT_EQ(fetch(server.base() + c.path, target, c.limits), c.expected) << c.path;
        if (c.expected == DownloadResult::Ok)
            EXPECT_EQ(namesIn(d.path()), QStringList{"fil.txt"}) << c.path;
        else
            EXPECT_TRUE(namesIn(d.path()).isEmpty()) << c.path;
    }
}

TEST(DownloadLimits, RefusedConnectionsAndAddressesFail) {
    platform::LocalHttpForTests allowLocalServer;
    LocalHttpServer server;
    const QString base = server.base();
    // Stopping the server leaves a local base that nobody answers, which must be Failed; the
    // outside address on the next fetch must be RefusedAddress instead.
    server.stop();
    QTemporaryDir d;
    EXPECT_EQ(fetch(base + "/x", d.path() + "/x", {}), DownloadResult::Failed);
    EXPECT_EQ(fetch("http://www.tamrel.se/x", d.path() + "/x", {}), DownloadResult::RefusedAddress);
    EXPECT_TRUE(namesIn(d.path()).isEmpty());
}

// A download onto a disk that fills up fails and leaves nothing: the short file was put in place
// as a whole download, and the update would have started it.
TEST(DownloadLimits, ADownloadOntoAFullDiskFailsAndLeavesNoFile) {
    QTemporaryDir d;
    const testutil::SmallDisk disk(d.path());
    if (!disk.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a small tmpfs";
    disk.fill();
    platform::LocalHttpForTests allowLocalServer;
    LocalHttpServer server;
    server.on("/stor", QByteArray(2000, 'x'));
    EXPECT_EQ(fetch(server.base() + "/stor", d.path() + "/fil.txt", {5000, 5000, 0}),
              DownloadResult::WriteFailed);
    // Only the name "fyllning" is expected, so the partly written fil.txt and any temporary file
    // must both be gone.
    EXPECT_EQ(namesIn(d.path()), QStringList{"fyllning"});
}
