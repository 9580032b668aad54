// System log, log panel and program log of the main window.
#include "core/log_marks.h"
#include "core/module1.h"
#include "core/program.h"
#include "core/window_geometry.h"
#include "logview/log_window.h"
#include "mainwindow/main_window.h"
#include "platform/accessibility.h"
#include "platform/click_label.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/icons.h"
#include "platform/textfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

using geometry::tw;
// Only the WindowText role changes, which is the role a QLabel draws its text with; the other
// colours in the label's palette stay as they were.
void setTextColour(QLabel* l, const QColor& c) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}
} // namespace

// Builds the hidden log panel at Frame1's place with its links, text box and refresh timer, then
// the menu label, the status lines and the log buttons. The log observer is hooked only after
// txtsyslogg exists, because its callbacks write straight into that box.
void frmmain::createLogControls() {
    QWidget* c = centralWidget();
    framesyslogg = new QFrame(c);
    framesyslogg->setObjectName(QStringLiteral("framesyslogg"));
    framesyslogg->setFrameShape(QFrame::StyledPanel);
    framesyslogg->setAutoFillBackground(true);
    framesyslogg->setGeometry(Frame1->geometry());
    framesyslogg->hide();
    lblsyslogginfo = new QLabel(QStringLiteral("Programlogg"), framesyslogg);
    lblsyslogginfo->setObjectName(QStringLiteral("lblsyslogginfo"));
    lblsyslogginfo->setGeometry(tw(120), tw(60), tw(3000), tw(285));
    QFont bold = lblsyslogginfo->font();
    bold.setBold(true);
    lblsyslogginfo->setFont(bold);
    cmdsyslogg_dölj = new QPushButton(QStringLiteral("<< Tillbaka"), framesyslogg);
    cmdsyslogg_dölj->setObjectName(QStringLiteral("cmdsyslogg_dölj"));
    cmdsyslogg_dölj->setGeometry(tw(120), tw(420), tw(1500), tw(375));
    cmdsyslogg_fel = new QPushButton(QStringLiteral("Rödmarkera fel"), framesyslogg);
    cmdsyslogg_fel->setObjectName(QStringLiteral("cmdsyslogg_fel"));
    cmdsyslogg_fel->setGeometry(tw(1740), tw(420), tw(1800), tw(375));
    lblsyslogg_rödfel = new QLabel(QStringLiteral("Inga fel i loggen."), framesyslogg);
    lblsyslogg_rödfel->setObjectName(QStringLiteral("lblsyslogg_rödfel"));
    lblsyslogg_rödfel->setGeometry(tw(3660), tw(480), tw(3000), tw(285));
    auto* size = platform::linkLabel(QString(), "lblsysloggsize", framesyslogg);
    size->setToolTip(QStringLiteral("Högerklicka för att öppna i externt program"));
    size->setAccessibleDescription(size->toolTip());
    size->setGeometry(tw(120), tw(900), tw(4200), tw(285));
    // Both buttons go to one handler: the left button opens the file's text in the log viewer, the
    // right button hands the file to the system's external opener.
    size->onClick = [this] { lblsysloggsize_MouseUp(Qt::LeftButton); };
    size->onRightClick = [this] { lblsysloggsize_MouseUp(Qt::RightButton); };
    lblsysloggsize = size;
    auto* radera = platform::linkLabel(QString(), "lblsyslogg_radera", framesyslogg);
    radera->setGeometry(tw(4440), tw(900), tw(3000), tw(285));
    radera->onClick = [this] { lblsyslogg_radera_Click(); };
    lblsyslogg_radera = radera;
    cmdsyslogg_loggsize = new QPushButton(QStringLiteral("loggsize"), framesyslogg);
    cmdsyslogg_loggsize->setObjectName(QStringLiteral("cmdsyslogg_loggsize"));
    cmdsyslogg_loggsize->hide();
    cmdsyslogg_sparad_fel = new QPushButton(QStringLiteral("Rödmarkera sparad logg"), framesyslogg);
    cmdsyslogg_sparad_fel->setObjectName(QStringLiteral("cmdsyslogg_sparad_fel"));
    cmdsyslogg_sparad_fel->hide();
    txtsyslogg = new QTextEdit(framesyslogg);
    txtsyslogg->setObjectName(QStringLiteral("txtsyslogg"));
    txtsyslogg->setReadOnly(true);
    txtsyslogg->setLineWrapMode(QTextEdit::NoWrap);
    // The box starts at a fixed offset below the buttons and links and fills the rest of the
    // frame; cmdprogramlogg_Click sizes it again each time the frame moves.
    txtsyslogg->setGeometry(0, tw(1260), framesyslogg->width(), framesyslogg->height() - tw(1260));
    lblsyslogginfo->setBuddy(txtsyslogg);
    sysloggLayer_ = platform::coverableLayer(framesyslogg);
    // The frame's show, hide and stacking events reach eventFilter, which recomputes what the
    // panels cover.
    framesyslogg->installEventFilter(this);
    // Fills the box once with the log's current text, so lines logged before the panel existed are
    // shown too.
    showSystemLogText();
    timer_syslogg = new QTimer(this);
    timer_syslogg->setObjectName(QStringLiteral("timer_syslogg"));
    // The timer is created stopped; cmdprogramlogg_Click starts it when the panel opens, and
    // closing the panel stops it.
    QObject::connect(timer_syslogg, &QTimer::timeout, this, [this] { timer_syslogg_Timer(); });

    lblprogramlogg = new QLabel(QStringLiteral("Programlogg"), picmeny);
    lblprogramlogg->setObjectName(QStringLiteral("lblprogramlogg"));
    lblprogramlogg->setAlignment(Qt::AlignHCenter);
    lblprogramlogg->setGeometry(0, picmeny->height() - tw(600), picmeny->width(), tw(285));
    // Three callbacks: a new piece of log text is appended to the box, a full reset reloads all of
    // it, and a change of the error mark turns the menu label red or back to the button text
    // colour.
    program().systemLog().setObserver(
        {[this](const QString& raw) { showSystemLogAppend(raw); }, [this] { showSystemLogText(); },
         [this](bool marked) {
             setTextColour(lblprogramlogg,
                           marked ? QColor(255, 0, 0) : QApplication::palette().color(QPalette::ButtonText));
         }});
    // The observer only reports later changes, so a mark set before these controls existed is
    // shown here.
    if (program().systemLog().errorMarked())
        setTextColour(lblprogramlogg, QColor(255, 0, 0));
    auto* visa = platform::linkLabel(QStringLiteral("Visa programlogg"), "lblschemavisasyslogg", c);
    visa->onClick = [this] { lblschemavisasyslogg_Click(); };
    lblschemavisasyslogg = visa;
    setTextColour(lblschemavisasyslogg, QColor(0, 0, 0xC0));
    lblschemavisasyslogg->hide();
    // A long job name would run under "Visa logg": the line is cut where it ends, whole in its
    // tooltip and for a screen reader.
    lblstatus = new platform::ElidedLabel(QStringLiteral("Status: Redo"), c);
    lblstatus->setObjectName(QStringLiteral("lblstatus"));
    lblstatus->setGeometry(tw(120), 0, tw(6000), tw(255));
    auto* status2 =
        platform::linkLabel(QStringLiteral("Det finns filer som kan raderas. Klicka här."), "lblstatus2", c);
    status2->setGeometry(tw(120), 0, tw(4500), tw(255));
    status2->hide();
    status2->onClick = [this] { lblstatus2_Click(); };
    lblstatus2 = status2;
    // The notice showing or hiding changes the bottom strip, so the filter lays out the controls
    // again.
    lblstatus2->installEventFilter(this);
    cmdprogramlogg = new QPushButton(QStringLiteral("Programlogg"), c);
    cmdprogramlogg->setObjectName(QStringLiteral("cmdprogramlogg"));
    cmdprogramlogg->setGeometry(tw(120), picmeny->height() + tw(120), tw(1695), tw(375));
    cmdvisalogg = new QPushButton(QStringLiteral("Visa logg"), c);
    cmdvisalogg->setObjectName(QStringLiteral("cmdvisalogg"));
    cmdvisalogg->setToolTip(QStringLiteral("Högerklicka för externt program"));
    cmdvisalogg->resize(tw(1035), tw(375));
    cmdvisalogg->hide();

    QObject::connect(cmdprogramlogg, &QPushButton::clicked, this, [this] { cmdprogramlogg_Click(); });
    QObject::connect(cmdsyslogg_dölj, &QPushButton::clicked, this, [this] { cmdsyslogg_dölj_Click(); });
    QObject::connect(cmdsyslogg_fel, &QPushButton::clicked, this, [this] { cmdsyslogg_fel_Click(); });
    QObject::connect(cmdsyslogg_loggsize, &QPushButton::clicked, this,
                     [this] { cmdsyslogg_loggsize_Click(); });
    QObject::connect(cmdvisalogg, &QPushButton::clicked, this, [this] { cmdvisalogg_Click(); });
    // The clicked signal carries no button, so a right-button release on "Visa logg" reaches
    // cmdvisalogg_MouseUp through the event filter instead.
    cmdvisalogg->installEventFilter(this);
}

bool frmmain::eventFilter(QObject* watched, QEvent* e) {
    // A panel or a view of the scheduler panel shown, hidden or brought forward covers anew; a
    // panel that goes gives back what it covered before Qt moves the focus out of it.
    if ((e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent ||
         e->type() == QEvent::Hide || e->type() == QEvent::ZOrderChange) &&
        (watched == framesnabbstart || watched == frameschema || watched == framesyslogg ||
         watched == frameschemaaktiv || watched == frameschemapågår))
        hideCovered();
    // Shown or hidden group buttons change the rows they take; a panel over the job view hides the
    // view's loose controls beside the toolbar; a notice takes room in the bottom strip.
    if ((e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent) && laidOut_) {
        if (std::find(optarkiv.begin(), optarkiv.end(), watched) != optarkiv.end() ||
            watched == framesnabbstart || watched == frameschema)
            Form_Resize();
        else if (watched == lblstatus2 || watched == lblgammalbackup)
            layOutControls();
    }
    // Only releases on cmdvisalogg are handled; the event still goes on to QMainWindow's filter
    // like every other event.
    if (e->type() == QEvent::MouseButtonRelease) {
        const Qt::MouseButton b = static_cast<QMouseEvent*>(e)->button();
        if (watched == cmdvisalogg)
            cmdvisalogg_MouseUp(b);
    }
    return QMainWindow::eventFilter(watched, e);
}

// Appends text at the end of the box without reloading it. Red marks from the last error check are
// dropped first, so they don't linger after new text arrives.
void frmmain::showSystemLogAppend(const QString& text) {
    QTextDocument* doc = txtsyslogg->document();
    // Error marks last until the next line only; the append itself stays a cheap insert at the end.
    if (syslogMarked_) {
        QTextCursor all(doc);
        all.select(QTextCursor::Document);
        // Selecting the whole document and setting an empty format clears all red bold at once.
        all.setCharFormat(QTextCharFormat());
        syslogMarked_ = false;
    }
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    // The cursor's format is reset, or the new text would take on the red bold of the character
    // before it.
    c.setCharFormat(QTextCharFormat());
    // A paragraph break per line end keeps the box's text equal to the log's lines.
    QString t = text;
    // For example "a\r\nb" becomes "a\nb", which goes in as two paragraphs.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    c.insertText(t);
}

// setPlainText drops all formatting, so no marks remain and the flag goes false with them.
void frmmain::showSystemLogText() {
    QString t = program().systemLog().text();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    txtsyslogg->setPlainText(t);
    syslogMarked_ = false;
}

// Appends the shown log text plus three CRLF line ends to programlogg.txt in the program folder,
// so each save is set apart from the one before it by blank lines.
void frmmain::spara_syslogg() {
    try {
        platform::appendText(program().path(QStringLiteral("programlogg.txt")),
                             systemLogText() + QStringLiteral("\r\n\r\n\r\n"));
    } catch (const platform::RunError& e) {
        // The program log cannot name itself: a FIFO or device there is named on standard error.
        if (e.number == platform::kNotRegularFile)
            platform::writeStandardError(
                QStringLiteral("Tamrel Backup: programloggen är ingen vanlig fil och "
                               "skrevs inte: ") +
                program().path(QStringLiteral("programlogg.txt")));
    } catch (...) {
    }
}

// Toggles the panel: a visible panel is hidden and its timer stopped. Otherwise the panel is
// placed, shown and refreshed.
void frmmain::cmdprogramlogg_Click() {
    if (framesyslogg->isVisible()) {
        framesyslogg->hide();
        timer_syslogg->stop();
        return;
    }
    // Opening the log takes back an "err" tray icon to the backup picture and clears the tag.
    if (TrayIcon1->Tag == QLatin1String("err")) {
        TrayIcon1->setPicture(platform::icon(platform::Picture::Backup));
        TrayIcon1->Tag.clear();
    }
    auto* frameschema = findChild<QWidget*>(QStringLiteral("frameschema"));
    const bool schedulerOn = chkaktiveraschema && chkaktiveraschema->isChecked();
    // With the scheduler box checked and a child named frameschema found, the panel takes that
    // frame's place; otherwise it takes Frame1's.
    QWidget* host = (schedulerOn && frameschema) ? frameschema : static_cast<QWidget*>(Frame1);
    QRect g = host->geometry();
    // The host's geometry is in its parent's coordinates. It is mapped through the window into the
    // central widget's. Example: host at (10,20) in a parent at window (100,50), central widget at
    // window (0,30): the top-left becomes (110,70) − (0,30) = (110,40).
    if (host->parentWidget() != framesyslogg->parentWidget() && host->parentWidget())
        g.moveTopLeft(host->parentWidget()->mapTo(this, g.topLeft()) -
                      centralWidget()->mapTo(this, QPoint(0, 0)));
    framesyslogg->setGeometry(g);
    // The error-count label stretches to tw(240) short of the frame's right edge.
    lblsyslogg_rödfel->resize(framesyslogg->width() - lblsyslogg_rödfel->x() - tw(240),
                              lblsyslogg_rödfel->height());
    txtsyslogg->setGeometry(txtsyslogg->x(), txtsyslogg->y(), framesyslogg->width(),
                            framesyslogg->height() - txtsyslogg->y());
    framesyslogg->show();
    framesyslogg->raise();
    // Every 30000 ms while the panel is open, the timer marks errors again and refreshes the file
    // size link.
    timer_syslogg->start(30000);
    // Without the scheduler, the archive option buttons are raised above the panel that now covers
    // Frame1.
    if (!schedulerOn)
        for (QRadioButton* o : optarkiv)
            if (o)
                o->raise();
    // Opening the log clears the stored error mark and puts the schedule link back to its blue
    // colour.
    program().systemLog().clearErrorMark();
    setTextColour(lblschemavisasyslogg, QColor(0, 0, 0xC0));
    // Marks errors and shows the file links at once, without waiting for the first timer tick.
    cmdsyslogg_fel_Click();
    framesyslogg->show();
    cmdsyslogg_loggsize_Click();
    keepFocusInView();
}

void frmmain::cmdsyslogg_dölj_Click() {
    framesyslogg->hide();
    timer_syslogg->stop();
}

// A tick does nothing unless the timer is still running.
void frmmain::timer_syslogg_Timer() {
    if (!timer_syslogg->isActive())
        return;
    cmdsyslogg_fel_Click();
    cmdsyslogg_loggsize_Click();
}

// Finds error ranges in the box's plain text and paints them red bold. It then puts the caret at
// the end and returns how many ranges were found, 0 when there are none.
int frmmain::markErrors(QTextEdit* box) {
    QTextDocument* doc = box->document();
    const std::vector<logmarks::Range> marks = logmarks::programLogErrors(doc->toPlainText());
    logmarks::markRedBold(doc, marks);
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    box->setTextCursor(end);
    // The caret at the end brings the latest lines into view, but must not scroll sideways and
    // hide the dates at the start of the lines.
    box->horizontalScrollBar()->setValue(box->horizontalScrollBar()->minimum());
    return int(marks.size());
}

QString frmmain::errorCountText(int count) {
    return logmarks::errorCountText(count);
}

// A count above zero sets syslogMarked_, so the next append clears these marks first.
void frmmain::cmdsyslogg_fel_Click() {
    const int count = markErrors(txtsyslogg);
    syslogMarked_ = count > 0;
    lblsyslogg_rödfel->setText(errorCountText(count));
}

// Does the same marking for a box and label the caller gives. A null box does nothing, and a null
// label only skips the count text.
void frmmain::cmdsyslogg_sparad_fel_Click(QTextEdit* Text1, QLabel* lblsökinfo) {
    if (!Text1)
        return;
    const int count = markErrors(Text1);
    if (lblsökinfo)
        lblsökinfo->setText(errorCountText(count));
}

// Uses units of 1000, not 1024, and the default locale's decimal separator with no group
// separators. Example: 1234567 bytes gives 1.234567, rounded to 1.2, so "(1.2 MB)". 2000 gives "(2
// kB)". Exactly 1000 is not above 1000, so it gives "(1000 Byte)". 999950 gives 999.95, rounded to
// 1000, so "(1000 kB)".
QString frmmain::logSizeText(qint64 n) {
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    auto oneDecimal = [&](double v) {
        const double r = std::round(v * 10.0) / 10.0;
        // A whole rounded value is shown with no decimals, any other with one.
        return l.toString(r, 'f', r == std::floor(r) ? 0 : 1);
    };
    QString value;
    if (n > 1000000)
        value = oneDecimal(static_cast<double>(n) / 1000000.0) + QStringLiteral(" MB)");
    else if (n > 1000)
        value = oneDecimal(static_cast<double>(n) / 1000.0) + QStringLiteral(" kB)");
    else
        value = QString::number(n) + QStringLiteral(" Byte)");
    return QStringLiteral("Öppna programloggfilen (") + value;
}

// Shows the size link and the empty link for programlogg.txt, or hides both when the file is
// missing. Any exception leaves the links as they were.
void frmmain::cmdsyslogg_loggsize_Click() {
    try {
        const QString file = program().path(QStringLiteral("programlogg.txt"));
        if (!platform::fileExists(file)) {
            showLogFileLinks(QString(), QString());
            return;
        }
        showLogFileLinks(logSizeText(platform::fileSize(file)), QStringLiteral("Töm programloggfilen"));
    } catch (...) {
    }
}

// An empty string hides its link; the size text also becomes the link's accessible name.
void frmmain::showLogFileLinks(const QString& size, const QString& empty) {
    lblsysloggsize->setText(size);
    lblsyslogg_radera->setText(empty);
    // A screen reader names the link by what it says; the tooltip only tells about the right button.
    lblsysloggsize->setAccessibleName(size);
    // Without the file there is nothing to click: no empty link takes the keyboard's focus.
    lblsysloggsize->setVisible(!size.isEmpty());
    lblsyslogg_radera->setVisible(!empty.isEmpty());
}

// Asks first and only writes on Yes. Writing empty text empties the file; the size link is not
// refreshed here but on the next timer tick or reopening.
void frmmain::lblsyslogg_radera_Click() {
    const QString file = program().path(QStringLiteral("programlogg.txt"));
    const platform::Answer a =
        program().dialogs.msgBox(QStringLiteral("Detta tömmer den sparade programloggfilen:\n") + file +
                                     QStringLiteral("\n\nVill du göra detta?"),
                                 platform::MsgButtons::YesNo, platform::MsgIcon::Question);
    if (a != platform::Answer::Yes)
        return;
    try {
        platform::writeText(file, QString());
    } catch (...) {
    }
}

// A missing file makes any click do nothing, and buttons other than left and right are ignored.
void frmmain::lblsysloggsize_MouseUp(Qt::MouseButton button) {
    const QString file = program().path(QStringLiteral("programlogg.txt"));
    if (!platform::fileExists(file))
        return;
    if (button == Qt::RightButton) {
        program().dialogs.openUrl(file);
    } else if (button == Qt::LeftButton) {
        logview::openProgramLog(platform::readText(file));
    }
}

// A left click passes 0 to Module1::visa_logg; a right-button release passes 1.
void frmmain::cmdvisalogg_Click() {
    Module1::visa_logg(0);
}

void frmmain::cmdvisalogg_MouseUp(Qt::MouseButton button) {
    if (button == Qt::RightButton)
        Module1::visa_logg(1);
}

// Lists names in the Schemasync folder that end in ".schemasync" in any case. A missing folder
// gives an empty list.
QStringList frmmain::file_schemasync() const {
    QStringList names;
    const QString folder = program().path(QStringLiteral("Schemasync"));
    if (!platform::folderExists(folder))
        return names;
    for (const QString& n : platform::listFileNames(folder))
        if (n.endsWith(QLatin1String(".schemasync"), Qt::CaseInsensitive))
            names << n;
    return names;
}

void frmmain::lblstatus2_Click() {
    try {
        QStringList lists;
        // 11 is the length of ".schemasync", so "a.schemasync" becomes "a".
        for (const QString& n : file_schemasync())
            lists << n.left(n.size() - 11);
        Module1::showSchemasync(lists);
    } catch (const platform::RunError& e) {
        appendSystemLog(
            QStringLiteral("Ett fel uppstod när speglingsloggar skulle listas. Plats: Main, hämta synkloggar "
                           "(lblstatus2). Felkod ") +
            QString::number(e.number) + QStringLiteral(" ") + e.description + QStringLiteral("."));
        markProgramLogError();
    }
}
