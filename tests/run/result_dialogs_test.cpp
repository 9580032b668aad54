/*
 * Tests for the windows shown after a backup run: the widths and texts of the result bars, the
 * caption of the progress window, the layout of a summary with five-digit counts, and the popups
 * of scheduled runs, which are checked for position, accessibility and keyboard use.
 * ResultDialogTest::showPopup builds the popup for either outcome and is shared by three tests.
 * The announcement test records Alert events through a global update handler, noteAlert, that
 * fills the alerts vector. It also runs itself again in a child process where a screen reader can
 * listen.
 */
#include "mainwindow/main_window.h"
#include "platform/accessibility.h"
#include "run/result_dialogs.h"
#include "scheduler/reminder_window.h"
#include "support/accessible.h"
#include "support/fixture.h"
#include "support/screen_reader.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

TEST(ResultBars, ShareWidthAndWhereTheTextGoes) {
    // Three of 12 is a quarter: 329 * 3 / 12 = 82.25 gives a width of 82, with a decimal comma in
    // the text, and a bar that narrow keeps its text outside.
    const ResultBar three = resultBar(3, 12, 329, "% fel", "0% fel");
    EXPECT_EQ(three.text, "25,00% fel");
    EXPECT_EQ(three.width, 82);
    EXPECT_FALSE(three.textInBar);
    // Nine of 12 fills three quarters of 329, which is wide enough for the text to go inside the
    // bar.
    const ResultBar most = resultBar(9, 12, 329, "% nya", "0% nya");
    EXPECT_TRUE(most.textInBar);
    // A count above the total is not clamped: 24 of 12 reads 200,00% and the bar runs past the
    // full width.
    const ResultBar over = resultBar(24, 12, 329, "% fel", "0% fel");
    EXPECT_EQ(over.text, "200,00% fel");
    EXPECT_GT(over.width, 329);
    // With a total of 0 there is no share to work out, so the bar has no width and the given zero
    // text is used as it stands.
    const ResultBar none = resultBar(0, 0, 329, "% kopierade totalt", "0% kopierade totalt");
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.text, "0% kopierade totalt");
}

class ResultDialogTest : public ProgramTest {
  protected:
    // The popup after a scheduled run with 3 errors, or without errors and 12 files copied.
    frmbackupfel* showPopup(bool errors) {
        auto* p = prog().form<frmbackupfel>();
        if (errors)
            p->showErrors("3");
        else
            p->showSuccess(12, false);
        return p;
    }
};

TEST_F(ResultDialogTest, BarsOfANothingCopiedRunAreAllEmpty) {
    prog().form<frmmain>();
    auto* k = prog().form<frmklarbackup>();
    // Counts left at zero give every label its zero text and an empty total bar.
    k->fillBars(ResultCounts{});
    EXPECT_EQ(k->lblfel2->text(), "0% fel");
    EXPECT_EQ(k->lblnya2->text(), "0% nya");
    EXPECT_EQ(k->lbltotalt2->text(), "0% kopierade totalt");
    EXPECT_EQ(k->lbltotalt->width(), 0);
    // The test expects 1 new of 4 copied to read 25% and 4 copied of 8 scanned to read 50%, so
    // each share is taken against a different count.
    ResultCounts c;
    c.kopierade = 4;
    c.genomsökta = 8;
    c.nya = 1;
    k->fillBars(c);
    EXPECT_EQ(k->lblnya2->text(), "25,00% nya");
    // At 25% the text is outside the bar, so its label starts where the bar ends.
    EXPECT_EQ(k->lblnya2->x(), k->lblnya->width());
    EXPECT_EQ(k->lbltotalt->text(), "50,00% kopierade totalt");
}

TEST_F(ResultDialogTest, ProgressWindowCaptionRule) {
    prog().form<frmmain>();
    auto* p = prog().form<frmprocent>();
    EXPECT_EQ(p->windowTitle(), "Förbereder backup... - Backup pågår");
    // An empty text with a false flag leaves only the bare preparing caption.
    p->setProgressText("", false);
    EXPECT_EQ(p->windowTitle(), "Förbereder backup");
    // A true second argument puts "!" before the percentage.
    p->setProgressText("42%", true);
    EXPECT_EQ(p->windowTitle(), "!42% - Backup pågår");
    // Reaching 100% unloads the window.
    p->setProgressText("100%", false);
    EXPECT_FALSE(prog().isLoaded<frmprocent>());
}

// A run of tens of thousands of files: every row of the summary and of the result text shows
// whole, each on one line, without scrolling sideways.
TEST_F(ResultDialogTest, TheSummaryRowsOfFiveDigitCountsShowWhole) {
    prog().form<frmmain>();
    auto* k = prog().form<frmklarbackup>();
    const QStringList rows{
        "Sammanställning:",
        "  Simulerad backup.",
        "  31416 filer kopierades totalt.",
        "  92653 filer genomsöktes totalt.",
        "",
        "  28000 nya filer kopierades (+)  (exkl. ev. skyddade filer).",
        "  34160 ändrade filer kopierades (exkl. ev. skyddade filer).",
        "  10000 skyddade filer kopierades (*).",
        "  12345 filer exkluderades.",
        "  12012 filer misslyckades, varav 10003 p.g.a fel filstorlek efter kopiering.",
        "  98765,43 MB kopierat.",
        "",
        "Spegling (simulerad):",
        "  12345 mappar kan raderas, 67890 filer.",
        "  23456 enstaka filer kan raderas.",
        "  Totalt 91346 filer kan raderas.",
        "  54321,09 MB kan raderas.",
        "  Notera: Det finns jobb som inte speglats.",
        "",
        "  Totalt 12012 fel.",
        "  Backupkörningen avbröts. Det finns inte tillräckligt ledigt utrymme på enheten!"};
    // Each row becomes one block of the document, so a row that wraps would show up as a block
    // with more than one layout line.
    k->Text1->setPlainText(rows.join('\n'));
    k->lblinfo->setText(
        "Simulerad Backup avbröts.\n31416 filer kopierade. 12012 fel.\nVissa mappar kunde inte "
        "kopieras, eftersom de inte existerar.");
    k->show();
    // Events are processed so that the layout is done before lines and sizes are measured.
    QCoreApplication::processEvents();
    const QTextDocument* doc = k->Text1->document();
    ASSERT_EQ(doc->blockCount(), rows.size());
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        EXPECT_EQ(b.layout()->lineCount(), 1) << b.text().toStdString();
    // A maximum of 0 means the text cannot be scrolled sideways.
    EXPECT_EQ(k->Text1->horizontalScrollBar()->maximum(), 0);
    // The result text has the height of its lines, and the window stays on the screen.
    EXPECT_GE(k->lblinfo->height(), k->lblinfo->heightForWidth(k->lblinfo->width()));
    EXPECT_TRUE(k->screen()->availableGeometry().contains(k->frameGeometry())) << k->frameGeometry().width();
    // The picture, the text and the button must follow each other from top to bottom without
    // overlapping.
    EXPECT_GE(k->Text1->y(), k->Picture1->geometry().bottom());
    EXPECT_GE(k->Command1->y(), k->Text1->geometry().bottom());
    EXPECT_TRUE(k->rect().contains(k->Command1->geometry()));
}

TEST_F(ResultDialogTest, TheScheduledRunsPopupOpensOverTheMainWindow) {
    frmmain* m = prog().form<frmmain>();
    m->show();
    m->setGeometry(60, 50, 600, 420);
    QCoreApplication::processEvents();
    for (const bool errors : {true, false}) {
        frmbackupfel* p = showPopup(errors);
        // A tolerance of 2 pixels allows for rounding when the centre is worked out.
        EXPECT_NEAR(p->frameGeometry().center().x(), m->frameGeometry().center().x(), 2) << errors;
        EXPECT_NEAR(p->frameGeometry().center().y(), m->frameGeometry().center().y(), 2) << errors;
        p->Command2->click();
    }
}

// A screen reader meets the popups of scheduled runs (the reminder before one, the popup after it)
// as alerts, and reads what the popup shows: the texts of the other outcome are hidden, not
// covered.
TEST_F(ResultDialogTest, TheScheduledRunsPopupsAreAlertsThatExposeOnlyTheTextsOfTheirOutcome) {
    platform::installAccessibility();
    prog().form<frmmain>();
    for (const bool errors : {true, false}) {
        frmbackupfel* p = showPopup(errors);
        const QStringList texts =
            errors ? QStringList({"Tamrel Backup", "Schemalagd backup slutfördes med fel.", "Antal fel: 3"})
                   : QStringList({"Tamrel Backup", "Schemalagd backup slutfördes utan fel.",
                                  "Antal kopierade filer: 12"});
        // Only the visible texts are counted, so the labels of the other outcome have to be hidden
        // and not merely covered.
        EXPECT_EQ(testutil::shownTexts(p), texts);
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(p);
        EXPECT_EQ(i->role(), QAccessible::AlertMessage);
        // The description is the shown texts without the title, one per line.
        EXPECT_EQ(i->text(QAccessible::Description), texts.mid(1).join('\n'));
        p->Command2->click();
    }
    auto* reminder = prog().form<frmbackuppåminnelse>();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(reminder)->role(), QAccessible::AlertMessage);
}

namespace {
// Filled by noteAlert with the object of each Alert event and cleared before each popup is shown.
std::vector<QObject*> alerts;
void noteAlert(QAccessibleEvent* e) {
    if (e->type() == QAccessible::Alert)
        alerts.push_back(e->object());
}
} // namespace

// Each time one of them shows, a screen reader is told to announce it. Accessibility events flow
// only where a client can listen: the test runs itself again in such a place.
TEST_F(ResultDialogTest, TheScheduledRunsPopupsAreAnnouncedWhenTheyShow) {
    // In the parent the test only starts the child and is skipped with the child's problem text
    // when that fails; otherwise the child's run decides the result.
    if (!testutil::inAccessibleChild()) {
        if (const QString problem = testutil::runInAccessibleChild(); !problem.isEmpty())
            GTEST_SKIP() << problem.toStdString();
        return;
    }
    // Created before installAccessibility is called, so the reader listens from the start.
    const testutil::ScreenReader reader; // once accessibility is on
    ASSERT_EQ(reader.problem, QString());
    platform::installAccessibility();
    prog().form<frmmain>();
    alerts.clear();
    // The previous handler is kept so that it can be put back at the end of the test.
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(noteAlert);
    // Showing the error outcome twice checks that a popup is announced every time it shows, not
    // only the first time.
    for (const bool errors : {true, false, true}) {
        frmbackupfel* p = showPopup(errors);
        EXPECT_EQ(alerts, std::vector<QObject*>{p}) << errors;
        alerts.clear();
        p->Command2->click();
    }
    auto* reminder = prog().form<frmbackuppåminnelse>();
    reminder->show();
    EXPECT_EQ(alerts, std::vector<QObject*>{reminder});
    reminder->hide();
    QAccessible::installUpdateHandler(before);
}

TEST_F(ResultDialogTest, EnterAndSpaceCloseTheDialogAsOkDoes) {
    platform::installAccessibility();
    prog().form<frmmain>();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        auto* k = prog().form<frmklarbackup>();
        k->show();
        k->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(k));
        // The key is sent to whatever widget holds the focus, and that widget must belong to the
        // dialog for the click to count.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && focus->window() == k);
        QTest::keyClick(focus, key);
        // Both Return and Space must unload the dialog, just as OK does.
        EXPECT_FALSE(prog().isLoaded<frmklarbackup>()) << "key " << key;
    }
}
