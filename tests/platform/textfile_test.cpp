/*
 * These tests cover the platform text-file functions. writeLines and writeText replace a file
 * whole. The lines are written as UTF-8 with CR LF after each one, and a failed write keeps the
 * old file and throws RunError with a number. readLines and readText decode UTF-8, fall back to
 * Windows-1252 one line at a time, and take CR LF, LF or a lone CR as a line end. appendLines and
 * appendText create a file or extend it. TextReader and readFirstLines read in pieces, or only a
 * head up to a byte limit. Each injectFault is paired with clearFaults before the file is read
 * again.
 */
#include "platform/errors.h"
#include "platform/textfile.h"
#include "support/fixture.h"
#include "support/small_disk.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <functional>

using namespace platform;

TEST(TextFile, WritesUtf8WithCrLfAfterEveryLineAndReadsItBack) {
    QTemporaryDir d;
    const QString f = d.path() + "/a.ini";
    // The trailing empty line still gets its own CR LF, so three lines give three line ends. An
    // empty list then gives an empty file that reads back as no lines.
    writeLines(f, {"Listor", "åäö", ""});
    EXPECT_EQ(testutil::readBytes(f), QByteArray("Listor\r\n\xc3\xa5\xc3\xa4\xc3\xb6\r\n\r\n"));
    EXPECT_EQ(readLines(f), QStringList({"Listor", "åäö", ""}));
    writeLines(f, {});
    EXPECT_TRUE(testutil::readBytes(f).isEmpty());
    EXPECT_TRUE(readLines(f).isEmpty());
}

TEST(TextFile, ReadsWindows1252AndEveryLineEnd) {
    QTemporaryDir d;
    const QString f = d.path() + "/old.ini";
    // The line ends are mixed: CR LF, LF, a lone CR, and a last line with none. The bytes 0xe4 and
    // 0x80 are not valid UTF-8, so their lines fall back to 1252, giving ä and € as the expected
    // list shows.
    testutil::writeFile(f, QByteArray("G\xe4vle\r\n\x80 euro\nmac\rlast"));
    EXPECT_EQ(readLines(f), QStringList({"Gävle", "€ euro", "mac", "last"}));
}

TEST(TextFile, FailedWriteLeavesOldFileAndReportsTheError) {
    QTemporaryDir d;
    const QString f = d.path() + "/keep.ini";
    writeLines(f, {"old"});
    // ENOSPC on the path makes the whole replace fail with number 61 and the description shown.
    injectFault(f, ENOSPC);
    try {
        writeLines(f, {"new"});
        FAIL() << "no error";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number, 61);
        EXPECT_EQ(e.description, "Disken är full");
    }
    clearFaults();
    EXPECT_EQ(readLines(f), QStringList({"old"}));
    // The "#write" suffix fails only the write step. The directory listing below then checks that
    // no temporary file was left beside keep.ini.
    injectFault(f + "#write", EIO);
    EXPECT_THROW(writeText(f, "new\r\n"), RunError);
    clearFaults();
    EXPECT_EQ(readLines(f), QStringList({"old"}));
    EXPECT_EQ(QDir(d.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"keep.ini"}))
        << "no temporary file";
    EXPECT_THROW(readLines(d.path() + "/missing"), RunError);
}

// On a disk that is really full the bytes go nowhere, yet the empty new file was put in place of
// the old one and the write passed: a job's last-run file was left empty, and the job refused for
// ever after.
TEST(TextFile, AWriteOntoAFullDiskFailsAndLeavesTheOldFile) {
    QTemporaryDir d;
    // SmallDisk mounts a small tmpfs over the folder. Where mounting fails, the test is skipped
    // with the text for errno.
    const testutil::SmallDisk disk(d.path());
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    const QString f = d.path() + "/J.007";
    writeLines(f, {"2026-01-02 10:00", "Manuell"});
    // fill takes the disk's last space with a file named "fyllning", which is why the final
    // listing holds it beside J.007.
    disk.fill();
    try {
        writeLines(f, {"2026-01-03 10:00", "Startad med startkommando"});
        FAIL() << "no error";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number, 61);
    }
    EXPECT_EQ(readLines(f), QStringList({"2026-01-02 10:00", "Manuell"}));
    EXPECT_EQ(QDir(d.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"J.007", "fyllning"}));
}

TEST(TextFile, AppendsAddLinesAndCreateTheFile) {
    QTemporaryDir d;
    const QString f = d.path() + "/log.txt";
    appendLines(f, {"första"});
    appendText(f, "andra\r\n");
    appendLines(f, {"tredje", ""});
    EXPECT_EQ(testutil::readBytes(f), QByteArray("f\xc3\xb6rsta\r\nandra\r\ntredje\r\n\r\n"));
    EXPECT_EQ(readLines(f), QStringList({"första", "andra", "tredje", ""}));
    EXPECT_EQ(readText(f), "första\r\nandra\r\ntredje\r\n\r\n");
}

TEST(TextFile, ErrorsSayWhetherTheFileOrItsFolderIsMissing) {
    QTemporaryDir d;
    // Returns the number of the RunError the call throws, or -1 when it throws none.
    auto number = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const RunError& e) {
            return e.number;
        }
        return -1;
    };
    EXPECT_EQ(number([&] { readLines(d.path() + "/saknas.txt"); }), 53);
    EXPECT_EQ(number([&] { readLines(d.path() + "/ingen/mapp.txt"); }), 76);
    EXPECT_EQ(number([&] { writeLines(d.path() + "/ingen/mapp.txt", {"x"}); }), 76);
    EXPECT_EQ(number([&] { appendText(d.path() + "/ingen/mapp.txt", "x"); }), 76);
    EXPECT_EQ(number([&] { readLines(d.path()); }), 75) << "a folder is no text file";
    // No logg.txt exists yet; appending under an injected EACCES gives 70, and the check after
    // clearFaults shows nothing was created.
    injectFault(d.path() + "/logg.txt", EACCES);
    EXPECT_EQ(number([&] { appendText(d.path() + "/logg.txt", "x"); }), 70);
    clearFaults();
    EXPECT_FALSE(QFileInfo::exists(d.path() + "/logg.txt"));
}

TEST(TextFile, DecodingKeepsUtf8AndFallsBackPerLine) {
    EXPECT_EQ(decodeText("\xef\xbb\xbf"
                         "abc"),
              "abc")
        << "a BOM is dropped";
    EXPECT_EQ(decodeText("S\xc3\xb6"
                         "dert\xc3\xa4lje"),
              "Södertälje");
    // None of these bytes is valid UTF-8, so they decode through 1252 to the curly quotes, en dash
    // and Ÿ of the expected string.
    EXPECT_EQ(decodeText("\x93"
                         "citat"
                         "\x94"
                         " \x96 \x9f"),
              QString::fromUtf16(u"\u201Ccitat\u201D \u2013 \u0178"));
    // The line holds a valid UTF-8 å and a lone 0xe5. One bad byte sends the whole line to 1252,
    // so the two UTF-8 bytes become the two characters "Ã¥".
    EXPECT_EQ(decodeText("\xc3\xa5 och \xe5"), "Ã¥ och å") << "one invalid byte makes its whole line 1252";
    EXPECT_EQ(encodeLines({"a", "b"}), QByteArray("a\r\nb\r\n"));
}

TEST(TextFile, PiecesEndAtLineEndsAndReadTheSameAsTheWhole) {
    QTemporaryDir d;
    const QString f = d.path() + "/log.txt";
    for (const QByteArray& text :
         {QByteArray("a\r\nb\r\n\r\nc"),
          QByteArray("\xef\xbb\xbf"
                     "a\rb\r\rc\r"),
          QByteArray("\xc3\xa5\xc3\xa4\xc3\xb6\xc3\xa5\xc3\xa4\xc3\xb6\nG\xe4vle\r\n")}) {
        testutil::writeFile(f, text);
        // Pieces of 1 to 8 break inside multi-byte characters and between CR and LF. Joined back
        // together, the pieces must equal readText, and no piece may start with the LF of a CR
        // ended by the piece before.
        for (int piece = 1; piece <= 8; ++piece) {
            TextReader r(f);
            QString read;
            while (!r.atEnd()) {
                const QString p = r.next(piece);
                EXPECT_FALSE(read.endsWith('\r') && p.startsWith('\n')) << "a CR LF is never parted";
                read += p;
            }
            EXPECT_EQ(read, readText(f)) << text.toHex().toStdString() << " in pieces of " << piece;
        }
        // Without a byte limit, readFirstLines agrees with the head of readLines, including the
        // BOM and CR-only inputs.
        EXPECT_EQ(readFirstLines(f, 2), readLines(f).mid(0, 2));
    }
}

// A damaged log.txt without line breaks: its head is read up to the limit, never the whole file.
TEST(TextFile, TheFirstLinesAreReadNoFurtherThanTheirByteLimit) {
    QTemporaryDir d;
    const QString f = d.path() + "/log.txt";
    testutil::writeFile(f, "\r\nBackup utf\xc3\xb6rd\r\n" + QByteArray(256 * 1024, 'x') + "\r\nsist\r\n");
    // At 64 bytes only the empty first line and "Backup utförd" fit. At 64 KiB the 256 KiB line of
    // x is dropped, not cut, so there are still two lines. Only at 1 MiB do three lines match
    // readLines.
    EXPECT_EQ(readFirstLines(f, 2, 64), QStringList({"", "Backup utförd"}));
    EXPECT_EQ(readFirstLines(f, 3, 64 * 1024), QStringList({"", "Backup utförd"}));
    EXPECT_EQ(readFirstLines(f, 3, 1024 * 1024), readLines(f).mid(0, 3));
    // 256 KiB of 0xe5 with no line end holds no complete line within 64 KiB, so the result is
    // empty.
    testutil::writeFile(f, QByteArray(256 * 1024, '\xe5'));
    EXPECT_TRUE(readFirstLines(f, 2, 64 * 1024).isEmpty());
}

// A list read again shares the strings it already holds: whatever they were, what is read is
// the file's text, and only equal lines are shared.
TEST(TextFile, LinesReadBesideAKnownListAreTheFilesOwnAndShareOnlyEqualLines) {
    QTemporaryDir d;
    const QString f = d.path() + "/mappar.txt";
    const QStringList known{"/a", "/b", "/c", "/d"};
    struct Case {
        QByteArray bytes;
        QStringList lines;
        QList<int> sharedWith; // per line: the index in `known` it shares, or -1
    };
    const Case cases[] = {
        {"/a\r\n/b\r\n/c\r\n/d\r\n", {"/a", "/b", "/c", "/d"}, {0, 1, 2, 3}},
        {"/a\r\n/x\r\n/c\r\n", {"/a", "/x", "/c"}, {0, -1, 2}},
        {"\xef\xbb\xbf/a\r\n\r\n  \r\n/b\n", {"/a", "", "  ", "/b"}, {0, -1, -1, 1}},
        {"/b\r\n/c\r\n", {"/b", "/c"}, {-1, -1}},
        {"/a\r\n/G\xe4vle\r/c", {"/a", "/Gävle", "/c"}, {0, -1, 2}},
    };
    for (const Case& c : cases) {
        testutil::writeFile(f, c.bytes);
        // The text read must equal plain readLines. Which known string each line shares is fixed
        // per case; the fourth case shows that equal text alone does not make a line shared.
        const QStringList read = readLines(f, known);
        EXPECT_EQ(read, c.lines) << c.bytes.constData();
        EXPECT_EQ(read, readLines(f)) << c.bytes.constData();
        for (qsizetype i = 0; i < read.size() && i < c.sharedWith.size(); ++i) {
            const int k = c.sharedWith[i];
            if (k >= 0)
                EXPECT_TRUE(read[i].isSharedWith(known[k])) << c.bytes.constData() << " line " << i;
            else
                for (const QString& s : known)
                    EXPECT_FALSE(read[i].isSharedWith(s)) << c.bytes.constData() << " line " << i;
        }
    }
}

// A long file is read in pieces: a line, or the two bytes of a line end, may lie across two of them.
TEST(TextFile, ALongFileReadsTheSameWhereverItsPiecesEnd) {
    QTemporaryDir d;
    const QString f = d.path() + "/mappar.txt";
    // The line ends are placed just before, on and after the 64 KiB mark, and a few bytes before
    // twice that.
    for (const int at : {64 * 1024 - 1, 64 * 1024, 64 * 1024 + 1, 2 * 64 * 1024 - 5}) {
        // Lines of 9 bytes and CR LF, then one whose end falls at `at`, then more.
        QByteArray bytes;
        QStringList lines;
        // Each numbered line is 9 bytes plus CR LF, so 11 bytes. The loop stops once one more
        // would reach `at`.
        while (bytes.size() + 11 < at) {
            const QString line = QString("/m%1").arg(lines.size(), 7, 10, QChar('0'));
            lines << line;
            bytes += line.toUtf8() + "\r\n";
        }
        // The length is chosen so the CR falls at `at` - 1. For `at` = 65535, bytes stops at
        // 65527, so the line is 7 x's, with CR at 65534 and LF at 65535.
        const QString last = QString(at - bytes.size() - 1, QChar('x'));
        lines << last;
        bytes += last.toUtf8() + "\r\n"; // its CR is the byte at `at` - 1
        lines << "/G\u00e4vle"
              << "tail";
        // A LF-ended 1252 line and an unended last line follow the boundary, so fallback and the
        // missing end are read past it.
        bytes += "/G\xe4vle\ntail";
        testutil::writeFile(f, bytes);
        EXPECT_EQ(readLines(f), lines) << at;
        EXPECT_EQ(readLines(f, lines), lines) << at;
        const QStringList again = readLines(f, lines);
        // Read against a list equal to the file's lines, the result is that same list, shared as a
        // whole.
        EXPECT_TRUE(again.isSharedWith(lines)) << at << ": a list read as it is held is the list held";
    }
}
