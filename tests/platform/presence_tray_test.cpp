/*
 * Checks presence and presenceNoFollow, the FolderLookup and PresenceIn checks used by the mirror,
 * and TrayIcon's state. A lookup answers Present, Absent or Unknown. Errors such as EACCES or EIO,
 * and paths on an unplugged disk, give Unknown, so an unreadable place is never taken for a
 * deletion. The tray test runs without a notification area and checks only what TrayIcon keeps.
 */
#include "platform/errors.h"
#include "platform/icons.h"
#include "platform/listing.h"
#include "platform/paths.h"
#include "platform/presence.h"
#include "platform/tray.h"
#include "support/fixture.h"

#include <QFile>
#include <cerrno>
#include <unistd.h>

using namespace platform;

TEST(Presence, TellsGoneApartFromUnreadable) {
    QTemporaryDir d;
    const QString p = d.path();
    testutil::writeFile(p + "/a.txt", "x");
    ASSERT_EQ(::symlink("saknas", QFile::encodeName(p + "/trasig").constData()), 0);
    EXPECT_EQ(presence(p + "/a.txt"), Presence::Present);
    EXPECT_EQ(presence(p + "/b.txt"), Presence::Absent);
    // A file where a folder is expected gives Absent, not Unknown.
    EXPECT_EQ(presence(p + "/a.txt/under"), Presence::Absent) << "a file on the way";
    // presence follows the link, whose target "saknas" is missing; presenceNoFollow sees the link
    // itself.
    EXPECT_EQ(presence(p + "/trasig"), Presence::Absent);
    EXPECT_EQ(presenceNoFollow(p + "/trasig"), Presence::Present);
    EXPECT_TRUE(isLink(p + "/trasig"));
    EXPECT_FALSE(isLink(p + "/a.txt"));

    injectFault(p + "/a.txt", EACCES);
    // A permission error and an I/O error both give Unknown rather than Absent.
    EXPECT_EQ(presence(p + "/a.txt"), Presence::Unknown);
    injectFault(p + "/a.txt", EIO);
    EXPECT_EQ(presence(p + "/a.txt"), Presence::Unknown);
    clearFaults();

    addVolumeParent(p + "/mnt");
    testutil::makeDir(p + "/mnt/usb");
    EXPECT_EQ(presence(p + "/mnt/usb/Backup/a.txt"), Presence::Unknown) << "an unplugged disk is no deletion";
    clearVolumeParents();
}

// The mirror plans by a folder's names and deletes only after a look through its handle: both
// tell each kind of entry alike, a link not followed, and an unreadable folder is never empty.
TEST(Presence, AFoldersNamesAndItsHandleTellTheSame) {
    QTemporaryDir d;
    const QString p = d.path() + "/mapp";
    testutil::writeFile(p + "/a.txt", "x");
    testutil::makeDir(p + "/under");
    // Here a link to a folder reports a folder, a link to a file reports a file, and a dangling
    // link reports Present but not a folder.
    ASSERT_EQ(::symlink("under", QFile::encodeName(p + "/till mapp").constData()), 0);
    ASSERT_EQ(::symlink("a.txt", QFile::encodeName(p + "/till fil").constData()), 0);
    ASSERT_EQ(::symlink("saknas", QFile::encodeName(p + "/trasig").constData()), 0);
    const struct {
        const char* name;
        Presence there;
        bool folder;
    } cases[] = {{"a.txt", Presence::Present, false},    {"under", Presence::Present, true},
                 {"till mapp", Presence::Present, true}, {"till fil", Presence::Present, false},
                 {"trasig", Presence::Present, false},   {"b.txt", Presence::Absent, false}};
    const FolderLookup names(p);
    const PresenceIn handle(p);
    EXPECT_EQ(names.presence(), Presence::Present);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each flag starts as the opposite of the expected answer, so the checks prove every call
        // sets it rather than leaving it alone.
        bool byNames = !c.folder, byHandle = !c.folder;
        EXPECT_EQ(names.presenceOf(QFile::encodeName(c.name), byNames), c.there);
        EXPECT_EQ(handle.of(c.name, byHandle), c.there);
        EXPECT_EQ(byNames, c.folder);
        EXPECT_EQ(byHandle, c.folder);
    }
    bool folder = false;
    // A missing folder makes its names Absent for both lookups, not Unknown.
    EXPECT_EQ(FolderLookup(d.path() + "/saknas").presence(), Presence::Absent);
    EXPECT_EQ(PresenceIn(d.path() + "/saknas").of("a.txt", folder), Presence::Absent);
    // When the folder itself cannot be read, a name inside it is Unknown, never Absent.
    injectFault(p, EACCES);
    EXPECT_EQ(FolderLookup(p).presenceOf("a.txt", folder), Presence::Unknown);
    EXPECT_EQ(PresenceIn(p).of("a.txt", folder), Presence::Unknown);
    clearFaults();
}

TEST(Tray, KeepsPictureTooltipAndTagWithoutANotificationArea) {
    TrayIcon tray;
    tray.setPicture(icon(Picture::BackupError));
    tray.setToolTip("Tamrel Backup - fel");
    // Tag is a plain field the tray keeps through adding and removing.
    tray.Tag = "err";
    EXPECT_FALSE(tray.inTray());
    tray.addToTray();
    EXPECT_TRUE(tray.inTray());
    EXPECT_FALSE(tray.picture().isNull());
    EXPECT_EQ(tray.toolTip(), "Tamrel Backup - fel");
    tray.setToolTip("Tamrel Backup");
    // Calling addToTray while already shown is accepted, and the new tooltip is kept.
    tray.addToTray(); // shown again with the new tooltip
    EXPECT_EQ(tray.toolTip(), "Tamrel Backup");
    tray.removeFromTray();
    EXPECT_FALSE(tray.inTray());
    EXPECT_EQ(tray.Tag, "err");
}
