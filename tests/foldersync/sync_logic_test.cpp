#include "foldersync/sync_logic.h"
#include "support/fixture.h"

#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <cerrno>

using namespace synclogic;

namespace {

class SyncLogic : public ProgramTest {
  protected:
    QString ini() const { return path("setup_synkmappar.ini"); }
    QString text(const QString& p) const { return QString::fromUtf8(testutil::readBytes(p)); }
};

TEST_F(SyncLogic, HistoryLinesSkipEmptyPiecesAndASecondLineMayBeMissing) {
    testutil::writeLines(ini(), {"/a/x**/b/y*", "*/c*"});
    Histories h = readHistories(ini());
    EXPECT_EQ(h.mapp1, QStringList({"/a/x", "/b/y"}));
    EXPECT_EQ(h.mapp2, QStringList({"/c"}));

    testutil::writeLines(ini(), {"/a/x*"});
    h = readHistories(ini());
    EXPECT_EQ(h.mapp1, QStringList({"/a/x"}));
    EXPECT_TRUE(h.mapp2.isEmpty());
}

TEST_F(SyncLogic, APairGoesOnTopOnceEachFolderKeepsOnePartnerAndTheFileKeepsTwentyOne) {
    const Histories h{{"/b", "/a"}, {"/B", "/A"}};
    const struct {
        QString one, two;
        QStringList mapp1, mapp2;
    } cases[] = {
        {"/c", "/C", {"/c", "/b", "/a"}, {"/C", "/B", "/A"}},
        {"/a", "/A", {"/b", "/a"}, {"/B", "/A"}},             // a known pair stays where it is
        {"/a", "/X", {"/a", "/b"}, {"/X", "/B"}},             // a new partner replaces the old
        {"/b", "/A", {"/b"}, {"/A"}},                         // both older pairs leave
        {"/A", "/a", {"/A", "/b", "/a"}, {"/a", "/B", "/A"}}, // letter case counts
        {"", "/C", {"/b", "/a"}, {"/B", "/A"}},               // no pair without two folders
        {"/c*d", "/C", {"/b", "/a"}, {"/B", "/A"}},           // nor with one the file cannot hold
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.one + " " + c.two).toStdString());
        const Histories after = withPair(h, c.one, c.two);
        EXPECT_EQ(after.mapp1, c.mapp1);
        EXPECT_EQ(after.mapp2, c.mapp2);
        for (int i = 0; i < after.mapp1.size(); ++i)
            EXPECT_EQ(partner(after.mapp1, after.mapp2, i), after.mapp2[i]);
    }
    // Lists out of step cannot tell their pairs: no partner, and the next pair starts them over.
    const Histories uneven{{"/b", "/a"}, {"/B"}};
    EXPECT_EQ(partner(uneven.mapp1, uneven.mapp2, 0), "");
    EXPECT_EQ(withPair(uneven, "/c", "/C").mapp1, QStringList{"/c"});

    QStringList many, others;
    for (int i = 0; i < 25; ++i) {
        many << QStringLiteral("/m%1").arg(i);
        others << QStringLiteral("/n%1").arg(i);
    }
    writeHistories(ini(), {many, others});
    const QStringList lines = testutil::readLines(ini());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], "par");
    EXPECT_TRUE(lines[0].startsWith("/m0*/m1*"));
    EXPECT_EQ(lines[0].count('*'), 21);
    EXPECT_EQ(readHistories(ini()).mapp1, many.mid(0, 21));
    EXPECT_EQ(readHistories(ini()).mapp2, others.mid(0, 21));
    EXPECT_EQ(text(ini()).right(2), "\r\n");
}

// An earlier version kept each list on its own: lists of one length there are no pairs, and a
// two-way run of two folders never run together would write one over the other.
TEST_F(SyncLogic, HistoriesAnEarlierVersionWroteAreNeverReadAsPairs) {
    const struct {
        const char* what;
        QStringList lines;
        bool paired;
    } cases[] = {
        {"two lists of one length, no mark", {"/a*/b*", "/B*/A*"}, false},
        {"the mark after them", {"/a*/b*", "/B*/A*", "par"}, true},
        {"a line a folder name broke", {"/a*/b*", "/B", "par*"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::writeLines(ini(), c.lines);
        const Histories h = readHistories(ini());
        EXPECT_EQ(h.mapp1, QStringList({"/a", "/b"}));
        EXPECT_EQ(h.paired, c.paired);
        EXPECT_EQ(partner(h.mapp1, h.mapp2, 0, h.paired), c.paired ? "/B" : "");
        // The next run starts unpaired lists over with its own pair.
        const Histories after = withPair(h, "/c", "/C");
        EXPECT_EQ(after.mapp1, c.paired ? QStringList({"/c", "/a", "/b"}) : QStringList({"/c"}));
        EXPECT_TRUE(after.paired);
        writeHistories(ini(), after);
        EXPECT_TRUE(readHistories(ini()).paired);
    }
}

TEST_F(SyncLogic, ACounterpartLiesBelowTheOtherRootWhateverTheirEndings) {
    struct Case {
        QString folder, from, to, target;
    } cases[] = {
        {"/a", "/a", "/b", "/b/"},          {"/a/", "/a/", "/b/", "/b/"},
        {"/a/x/y", "/a", "/b", "/b/x/y/"},  {"/a/x", "/a/", "/mnt/B", "/mnt/B/x/"},
        {"/x", "/", "/mnt/B", "/mnt/B/x/"}, {"/b/x", "/b", "/", "/x/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pairTarget(c.folder, c.from, c.to), c.target) << c.folder.toStdString();
}

TEST_F(SyncLogic, RelativeNestedOrEqualFoldersAreRefusedAlsoThroughLinksAndBeforeTheyExist) {
    const QString a = work("A"), b = work("B");
    testutil::makeDir(a + "/inre");
    testutil::makeDir(b);
    testutil::makeDir(work("Ab"));
    ASSERT_TRUE(QFile::link(a + "/inre", work("länk")));

    EXPECT_EQ(pairProblem(a, b), "");
    EXPECT_EQ(pairProblem(a, work("Ab")), ""); // a common beginning is no nesting
    EXPECT_EQ(pairProblem(a, a + "/"), "Mapp 1 och Mapp 2 är samma mapp. Välj två olika mappar.");
    EXPECT_TRUE(pairProblem(a, a + "/inre").startsWith("Mapp 2 ligger i Mapp 1."));
    EXPECT_TRUE(pairProblem(a + "/ny/mapp", a).startsWith("Mapp 1 ligger i Mapp 2."));
    EXPECT_TRUE(pairProblem(work("länk/x"), a).startsWith("Mapp 1 ligger i Mapp 2."));
    EXPECT_TRUE(pairProblem(work("länk"), a + "/inre/").startsWith("Mapp 1 och Mapp 2 är samma mapp"));
    // "länk/.." is the folder above where the link leads, A, not the folder the link stands in.
    EXPECT_TRUE(pairProblem(work("länk/../inre"), a).startsWith("Mapp 1 ligger i Mapp 2."));
    EXPECT_EQ(pairProblem("", a), ""); // an empty field is the run's own check
    // A relative text would be made below whatever folder the program was started in.
    EXPECT_EQ(pairProblem("~/Dokument", a),
              "Mappen \"~/Dokument\" är ingen fullständig sökväg. Ange hela sökvägen, från /.");
}

// The whole block of a finished run is shown by the window's run test.
TEST_F(SyncLogic, TheSummaryBlockCountsFailuresAndACancel) {
    SyncCounts c;
    c.antal_kopierade = 5;
    c.antal_misslyckade = 2;
    c.antal_fel_filstorlek = 1;
    const QStringList cancelled = summaryBlock(c, true);
    EXPECT_EQ(cancelled[1], "Mappsynkronisering avbröts.");
    EXPECT_EQ(cancelled[9], "  3 filer misslyckades, varav 1 p.g.a fel filstorlek efter kopiering");

    EXPECT_EQ(endSystemLine(c, true, true),
              "Mappsynkronisering avbröts. 5 filer skulle kopieras. (simulerad)");
    EXPECT_EQ(endWindowLine(c, true, true), " Mappsynkroniseringen avbröts. (simulerad)");
    EXPECT_EQ(endWindowLine(c, false, false), " Mappsynkronisering klar. 5 filer kopierades.");
}

TEST_F(SyncLogic, TheSavedLogNameEndsInADotOnlyAfterAnError) {
    EXPECT_EQ(savedLogName(QDateTime(QDate(2024, 5, 1), QTime(14, 3, 27)), 0, 0, 2),
              "log 2024-05-01 14.03.27 Mappsynkronisering. 0 filer kopierades. 0,00 MB. Fel uppstod!.txt");
    // Midnight keeps its time, as every date and time of the program does.
    EXPECT_EQ(savedLogName(QDateTime(QDate(2024, 5, 2), QTime(0, 0)), 1, 0, 0),
              "log 2024-05-02 00.00.00 Mappsynkronisering. 1 fil kopierades. 0,00 MB.txt");
}

TEST_F(SyncLogic, TheLogStartsWithItsHeaderAndIsSavedUnderItsName) {
    testutil::writeLines(path("log.txt"), {"gammal körning"});
    testutil::writeLines(path("log_err.txt"), {"", "FEL: gammalt"});
    const QDateTime t(QDate(2024, 5, 1), QTime(9, 5, 7));
    startLog(programDir_.path(), t);
    EXPECT_EQ(text(path("log.txt")), "\r\nMappsynkronisering utförd 2024-05-01  09:05\r\n\r\n");
    EXPECT_EQ(text(path("log_err.txt")), "\r\n");

    const QString saved = saveLog(programDir_.path(), t, 1, 0.5, 0);
    EXPECT_EQ(saved, path("Sparade loggar/log 2024-05-01 09.05.07 Mappsynkronisering. 1 fil kopierades. "
                          "0,50 MB.txt"));
    EXPECT_EQ(testutil::readBytes(saved), testutil::readBytes(path("log.txt")));
    // A second run within the same second with the same counts keeps the first one's log.
    testutil::writeLines(path("log.txt"), {"andra"});
    const QString second = saveLog(programDir_.path(), t, 1, 0.5, 0);
    EXPECT_EQ(second, path("Sparade loggar/log 2024-05-01 09.05.07 Mappsynkronisering. 1 fil kopierades. "
                           "0,50 MB(2).txt"));
    EXPECT_EQ(text(second), "andra\r\n");
    EXPECT_EQ(QDir(path("Sparade loggar")).entryList(QDir::Files).size(), 2);

    platform::injectFault(path("Sparade loggar"), EIO);
    EXPECT_THROW(saveLog(programDir_.path(), t, 1, 0.5, 0), platform::RunError);
}

} // namespace
