/*
 * Builds the three windows that report a backup's outcome: "Backup klar" with its summary text and
 * five percent bars for a manual run, a popup for a scheduled run that shows either its errors or
 * its success, and a minimised progress window. resultBar turns one count and its base into a bar
 * width and a percent text, and fillBars applies it to each bar row. frmklarbackup lays out every
 * control in placeControls, which runs on each resize and after fitToContents sizes the window
 * when it is first shown. frmbackupfel takes its texts through showErrors or showSuccess, and then
 * showOutcome chooses which panel is visible.
 */
#include "run/result_dialogs.h"

#include "core/module1.h"
#include "core/program.h"
#include "core/window_geometry.h"
#include "platform/accessibility.h"
#include "platform/files.h"
#include "platform/icons.h"
#include "platform/vb.h"
#include "platform/widgets.h"
#include "run/backup_window.h"
#include "run/run_status.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <algorithm>

namespace {
// Design sizes below are written in twips and divided by this to get pixels. For example, 4935 /
// 15 gives Picture1 a width of 329.
constexpr int kTwip = 15;

// "Visa logg": a left click shows the log viewer, a right click opens the file externally.
class LogButton : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    // A right click opens the log with argument 1 before the base handler runs. QPushButton emits
    // clicked only for a left click, so a left release still reaches cmdvisalogg_Click. Passing
    // every release on to the base class keeps the button's pressed state right.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::RightButton)
            Module1::visa_logg(1);
        QPushButton::mouseReleaseEvent(e);
    }
};
} // namespace

// The share is count / base. The width is that share of pictureWidth, truncated to whole pixels.
// Example: count 30, base 120 and width 329 give a share of 0.25, a width of 82, and the percent
// 25 with two decimals. Since 82 < 329 / 2, the text goes beside the bar. A count of zero or
// below, or a base below 1, gives width 0 and emptyText, so a base of zero is never divided by.
ResultBar resultBar(double count, double base, int pictureWidth, const QString& suffix,
                    const QString& emptyText) {
    ResultBar b;
    if (count > 0 && base >= 1) {
        const double share = count / base;
        b.width = int(share * pictureWidth);
        b.text = platform::Format(share * 100.0, QStringLiteral("0.00")) + suffix;
        b.textInBar = b.width >= pictureWidth / 2;
    } else {
        b.text = emptyText;
    }
    return b;
}

namespace {
// Design size of "Backup klar"; it grows from here to show what the run wrote in it.
constexpr int kKlarWidth = 5400 / kTwip + 20;
constexpr int kKlarHeight = 520;
// Shared by placeControls and fitToContents, so the two agree on where the summary ends and the
// buttons begin.
constexpr int kMargin = 10;
constexpr int kButtonHeight = 28;
} // namespace

frmklarbackup::frmklarbackup() {
    setObjectName(QStringLiteral("frmklarbackup"));
    setWindowTitle(QStringLiteral("Backup klar"));
    setWindowIcon(platform::icon(platform::Picture::Backup));
    setMinimumSize(kKlarWidth, kKlarHeight);
    resize(kKlarWidth, kKlarHeight);
    lblinfo = platform::namedLabel(this, "lblinfo", QStringLiteral("Backup klar."));
    lblinfo->setWordWrap(true);
    lblinfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imagesmiley = platform::namedLabel(this, "imagesmiley");
    imgerr = platform::namedLabel(this, "imgerr");
    imgerr->setToolTip(QStringLiteral("Fel uppstod"));
    imgerr->setPixmap(platform::picture(platform::Picture::Error, 20));
    imgerr->hide();
    // Picture1 holds all the bars and is fixed at 329 by 105 pixels. Its width is the full scale
    // of every bar, so a row at 100% spans it.
    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->resize(4935 / kTwip, 1575 / kTwip);
    // Each row pairs a coloured bar label with a text label at the same height. The top values are
    // twips, placing the rows at 0, 16, 32, 48 and 80 pixels, with a gap left before the totals
    // row.
    struct Bar {
        QLabel** bar;
        QLabel** text;
        const char* barName;
        const char* textName;
        QColor colour;
        int top;
    };
    const Bar bars[] = {
        {&lblnya, &lblnya2, "lblnya", "lblnya2", QColor(128, 255, 128), 0},
        {&lbländrade, &lbländrade2, "lbländrade", "lbländrade2", QColor(192, 255, 192), 240},
        {&lblskyddade, &lblskyddade2, "lblskyddade", "lblskyddade2", QColor(255, 192, 128), 480},
        {&lblfel, &lblfel2, "lblfel", "lblfel2", QColor(255, 128, 128), 720},
        {&lbltotalt, &lbltotalt2, "lbltotalt", "lbltotalt2", QColor(192, 192, 255), 1200},
    };
    // Each bar starts with zero width, and fillBars gives it its width later. The text label
    // starts at half the frame's width, which is the same width resultBar compares against.
    for (const Bar& b : bars) {
        *b.bar = platform::namedLabel(Picture1, b.barName);
        (*b.bar)->setAutoFillBackground(true);
        QPalette p = (*b.bar)->palette();
        p.setColor(QPalette::Window, b.colour);
        (*b.bar)->setPalette(p);
        (*b.bar)->setGeometry(0, b.top / kTwip, 0, 255 / kTwip);
        *b.text = platform::namedLabel(Picture1, b.textName);
        (*b.text)->setGeometry(0, b.top / kTwip, Picture1->width() / 2, 255 / kTwip);
    }
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    // The rows are those of log.txt: each stays one row; the window widens to show it.
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setAccessibleName(QStringLiteral("Sammanställning"));
    cmdvisalogg = new LogButton(QStringLiteral("Visa logg"), this);
    cmdvisalogg->setObjectName(QStringLiteral("cmdvisalogg"));
    cmdvisalogg->setToolTip(QStringLiteral("Högerklicka för externt program"));
    Command1 = platform::namedButton(this, "Command1", QStringLiteral("OK"));
    Command1->setDefault(true);
    platform::setCancelButton(Command1, true); // Escape closes it as OK does
    Command1->setFocus();                      // Enter and Space close the dialog, as a message box does
    // Lays the controls out at the design size before the first show. fitToContents measures
    // against this layout.
    placeControls();
    connect(cmdvisalogg, &QPushButton::clicked, this, [this] { cmdvisalogg_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

// The info text keeps its wrapped height but is at least 50 tall. Picture1 sits below it, never
// above 70. The summary takes the space between Picture1 and the buttons, at least 40 tall, and
// the buttons stay on the bottom edge. At width 380 the info text gets 380 - 70 - 10 - 30 = 270
// pixels.
void frmklarbackup::placeControls() {
    const int w = width();
    const int h = height();
    imagesmiley->setGeometry(kMargin, kMargin, 48, 48);
    imgerr->setGeometry(w - kMargin - 20, 12, 20, 20);
    const int infoLeft = 70;
    const int infoWidth = std::max(40, w - infoLeft - kMargin - 30);
    lblinfo->setGeometry(infoLeft, kMargin, infoWidth, std::max(50, lblinfo->heightForWidth(infoWidth)));
    Picture1->move(kMargin, std::max(70, lblinfo->geometry().bottom() + 1 + kMargin));
    const int textTop = Picture1->geometry().bottom() + 1 + kMargin;
    // At the design height of 520 this puts the buttons at 520 - 10 - 28 - 2 = 480.
    const int buttonTop = h - kMargin - kButtonHeight - 2;
    Text1->setGeometry(kMargin, textTop, w - 2 * kMargin, std::max(40, buttonTop - kMargin - textTop));
    cmdvisalogg->setGeometry(kMargin, buttonTop, 100, kButtonHeight);
    Command1->setGeometry(w - kMargin - 100, buttonTop, 100, kButtonHeight);
}

// The width needed is the widest row plus the frames, the document margins, a scroll bar's width
// and 4 spare pixels. The height is one line spacing per row plus the same frames. Example: a
// widest row of 600 with 30 of chrome gives 600 + 30 + 20 = 650, wider than the design width of
// 380. The result is capped by the screen's free area, but never below the design size.
void frmklarbackup::fitToContents() {
    // The summary's widest row and all its rows, as far as the screen allows.
    const QFontMetrics fm(Text1->font());
    int rowWidth = 0;
    const QStringList rows = Text1->toPlainText().split(QLatin1Char('\n'));
    for (const QString& row : rows)
        rowWidth = std::max(rowWidth, fm.horizontalAdvance(row));
    const int chrome = 2 * (Text1->frameWidth() + int(Text1->document()->documentMargin())) +
                       Text1->verticalScrollBar()->sizeHint().width() + 4;
    const int textHeight = int(rows.size()) * fm.lineSpacing() + 2 * Text1->frameWidth() +
                           2 * int(Text1->document()->documentMargin()) + 4;
    int w = std::max(kKlarWidth, rowWidth + chrome + 2 * kMargin);
    const int fixedHeight = height() - Text1->height(); // all but the summary, at the present width
    int h = std::max(kKlarHeight, fixedHeight + textHeight);
    if (const QScreen* s = screen()) {
        const QRect r = s->availableGeometry();
        const QSize frame = frameGeometry().size() - size();
        // Not framed yet: leave room for a usual title bar and borders.
        const QSize deco = frame.isEmpty() ? QSize(16, 40) : frame;
        // On a screen smaller than the design size, the design size wins and the window may reach
        // past the screen.
        w = std::min(w, std::max(kKlarWidth, r.width() - deco.width()));
        h = std::min(h, std::max(kKlarHeight, r.height() - deco.height()));
    }
    resize(w, h);
    placeControls();
}

// Every size change, including the one fitToContents makes, lays the controls out again.
void frmklarbackup::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeControls();
}

void frmklarbackup::Form_Load(bool runHadErrors, bool cancelled) {
    setWindowTitle(cancelled ? QStringLiteral("Backup avbröts") : QStringLiteral("Backup klar"));
    Program& p = program();
    const ProgramSettings& s = p.settings();
    imgerr->setVisible(runHadErrors);
    // A run with errors shows the error picture and plays ljud2.wav, even when it was cancelled.
    // Each sound plays only when its setting is on and the file exists in the program's folder.
    if (runHadErrors) {
        imagesmiley->setPixmap(platform::picture(platform::Picture::Error, 48));
        const QString wav = p.path(QStringLiteral("ljud2.wav"));
        if (s.chkljud2 && platform::fileExists(wav))
            Module1::spela_ljud(wav);
    } else {
        imagesmiley->setPixmap(
            platform::picture(cancelled ? platform::Picture::Warning : platform::Picture::Ok, 48));
        const QString wav = p.path(QStringLiteral("ljud1.wav"));
        if (s.chkljud1 && platform::fileExists(wav))
            Module1::spela_ljud(wav);
    }
}

// Each of the first four rows is a share of the copied files. The totals row is copied files as a
// share of scanned files. For a cancelled run the base is the larger of scanned and counted files,
// so 200 copied of 1000 counted shows 20% even if only 400 were scanned.
void frmklarbackup::fillBars(const ResultCounts& c) {
    for (QLabel* l : {lblfel, lblfel2, lblnya, lblnya2, lbländrade, lbländrade2, lbltotalt, lbltotalt2})
        l->clear();
    const int w = Picture1->width();
    struct Row {
        QLabel* bar;
        QLabel* text;
        double count;
        double base;
        const char* suffix;
        const char* empty;
    };
    const Row rows[] = {
        {lblfel, lblfel2, double(c.errors), double(c.kopierade), "% fel", "0% fel"},
        {lblnya, lblnya2, double(c.nya), double(c.kopierade), "% nya", "0% nya"},
        {lbländrade, lbländrade2, double(c.ändrade), double(c.kopierade), "% ändrade", "0% ändrade"},
        {lblskyddade, lblskyddade2, double(c.skyddade), double(c.kopierade), "% skyddade", "0% skyddade"},
        {lbltotalt, lbltotalt2, double(c.kopierade),
         double(c.cancelled ? std::max(c.genomsökta, c.total) : c.genomsökta),
         // As short as the run's own text, so that it fits beside its bar.
         c.simulated ? "% skulle kopieras" : "% kopierade totalt",
         c.simulated ? "0% skulle kopieras" : "0% kopierade totalt"},
    };
    // Each row is rebuilt from scratch: the text label goes back to half the frame's width, the
    // bar takes its new width, and the percent text goes into the bar or into the label beside it.
    for (const Row& r : rows) {
        r.text->resize(w / 2, r.text->height());
        const ResultBar b =
            resultBar(r.count, r.base, w, QString::fromUtf8(r.suffix), QString::fromUtf8(r.empty));
        r.bar->resize(b.width, r.bar->height());
        (b.textInBar ? r.bar : r.text)->setText(b.text);
        if (b.textInBar)
            r.text->clear();
        // The side label starts where the bar ends, so its percent follows right after the bar.
        r.text->move(b.width, r.text->y());
    }
}

// Only a show requested by the program sizes and centres the window. A show from the window
// system, such as a restore after minimising, leaves the size and place the user has.
void frmklarbackup::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!e->spontaneous()) {
        fitToContents();
        runstatus::centreOverRunWindow(this);
    }
}

void frmklarbackup::cmdvisalogg_Click() {
    Module1::visa_logg(0);
}

// The summary window is unloaded first, and then the backup window is shown again.
void frmklarbackup::Command1_Click() {
    program().unload<frmklarbackup>();
    program().form<frmutförbackup>()->show();
}

// The popup has a fixed size of 360 by 170 until showErrors grows it to fit a detail. Picture2
// takes Picture1's geometry, so the OK picture replaces the error picture in the same place.
// Command1 is hidden and has no connection.
frmbackupfel::frmbackupfel() {
    setObjectName(QStringLiteral("frmbackupfel"));
    setWindowTitle(QStringLiteral("Schemalagd backup"));
    setWindowIcon(platform::icon(platform::Picture::Backup));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setFixedSize(360, 170);
    platform::showAsAlert(this);
    Picture1 = platform::namedLabel(this, "Picture1");
    Picture1->setPixmap(platform::picture(platform::Picture::Error, 48));
    Picture1->setGeometry(10, 30, 48, 48);
    Picture2 = platform::namedLabel(this, "Picture2");
    Picture2->setPixmap(platform::picture(platform::Picture::Ok, 48));
    Picture2->setGeometry(Picture1->geometry());
    Picture2->hide();
    Label1 = platform::namedLabel(this, "Label1", QStringLiteral("Tamrel Backup"));
    Label1->setGeometry(10, 6, 300, 20);
    QFont f = Label1->font();
    f.setBold(true);
    Label1->setFont(f);
    lbltid = platform::namedLabel(this, "lbltid", QStringLiteral("Schemalagd backup slutfördes med fel."));
    lbltid->setGeometry(70, 34, 280, 20);
    lblantalfel = platform::namedLabel(this, "lblantalfel", QStringLiteral("Antal fel: "));
    lblantalfel->setGeometry(70, 58, 280, 20);
    lblorsak = platform::namedLabel(this, "lblorsak");
    lblorsak->setWordWrap(true);
    lblorsak->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblorsak->hide();
    // The success panel lies where the error texts lie; the outcome not shown is hidden, so that a
    // screen reader does not read it.
    frameok = new QFrame(this);
    frameok->setObjectName(QStringLiteral("frameok"));
    frameok->setGeometry(66, 30, 290, 60);
    Label2 =
        platform::namedLabel(frameok, "Label2", QStringLiteral("Schemalagd backup slutfördes utan fel."));
    Label2->setGeometry(4, 4, 280, 20);
    lblkopieradefiler =
        platform::namedLabel(frameok, "lblkopieradefiler", QStringLiteral("Antal kopierade filer:"));
    lblkopieradefiler->setGeometry(4, 28, 280, 20);
    frameok->hide();
    cmdvisalogg = platform::namedButton(this, "cmdvisalogg", QStringLiteral("Visa logg"));
    cmdvisalogg->setToolTip(QStringLiteral("Högerklicka för externt program"));
    cmdvisalogg->setGeometry(10, 130, 100, 28);
    Command1 = platform::namedButton(this, "Command1", QStringLiteral("kod-info"));
    Command1->hide();
    Command2 = platform::namedButton(this, "Command2", QStringLiteral("Stäng"));
    Command2->setGeometry(250, 130, 100, 28);
    platform::setCancelButton(Command2, true); // Escape closes it as "Stäng" does
    connect(cmdvisalogg, &QPushButton::clicked, this, [this] { cmdvisalogg_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmbackupfel::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!e->spontaneous())
        geometry::centreOverMainWindow(this);
}

// lblorsak shows only for errors and only when it has text. The accessible description is
// collected from the labels that will be visible. isVisibleTo is used because the popup itself may
// not be shown yet, so isVisible would still be false for every label here.
void frmbackupfel::showOutcome(bool errors) {
    for (QWidget* w : std::initializer_list<QWidget*>{Picture1, lbltid, lblantalfel})
        w->setVisible(errors);
    lblorsak->setVisible(errors && !lblorsak->text().isEmpty());
    Picture2->setVisible(!errors);
    frameok->setVisible(!errors);
    QStringList message;
    for (const QLabel* l : {lbltid, lblantalfel, lblorsak, Label2, lblkopieradefiler})
        if (l->isVisibleTo(this))
            message << l->text();
    setAccessibleDescription(message.join(QLatin1Char('\n')));
    show();
    raise();
}

// Example: a detail 60 pixels tall gives extra = max(0, 80 + 60 + 4 - 130) = 14. The buttons move
// down to 144 and the popup becomes 360 by 184. An empty detail has height 0, so the popup stays
// at 170.
void frmbackupfel::showErrors(const QString& errorCount, const QString& detail, End end) {
    lbltid->setText(end == End::Stopped      ? QStringLiteral("Schemalagd backup avbröts.")
                    : end == End::NotStarted ? QStringLiteral("Schemalagd backup startade inte.")
                                             : QStringLiteral("Schemalagd backup slutfördes med fel."));
    lblantalfel->setText(QStringLiteral("Antal fel: ") + errorCount);
    lblorsak->setText(detail);
    // The popup grows to show the whole detail above its buttons.
    constexpr int top = 80, width = 280, buttons = 130;
    const int height = detail.isEmpty() ? 0 : lblorsak->heightForWidth(width);
    const int extra = std::max(0, top + height + 4 - buttons);
    lblorsak->setGeometry(70, top, width, height);
    cmdvisalogg->move(cmdvisalogg->x(), buttons + extra);
    Command2->move(Command2->x(), buttons + extra);
    setFixedSize(360, 170 + extra);
    showOutcome(true);
}

// Only the success label's text is set here. Which panel shows is decided by showOutcome.
void frmbackupfel::showSuccess(long copied, bool simulated) {
    lblkopieradefiler->setText((simulated ? QStringLiteral("Antal filer som skulle kopieras: ")
                                          : QStringLiteral("Antal kopierade filer: ")) +
                               QString::number(copied));
    showOutcome(false);
}

// The popup is hidden before the log opens and is then unloaded, so it does not stay on top of the
// log.
void frmbackupfel::cmdvisalogg_Click() {
    hide();
    Module1::visa_logg(0);
    program().unload<frmbackupfel>();
}

void frmbackupfel::Command2_Click() {
    program().unload<frmbackupfel>();
}

// The window starts minimised, and "Minimera" minimises it again after the user restores it.
frmprocent::frmprocent() {
    setObjectName(QStringLiteral("frmprocent"));
    setWindowIcon(platform::icon(platform::Picture::Backup));
    setFixedSize(330, 110);
    Label1 = platform::namedLabel(
        this, "Label1", QStringLiteral("Tamrel Backup. Detta fönster visar hur långt processen kommit."));
    Label1->setWordWrap(true);
    Label1->setGeometry(10, 8, 310, 36);
    lblprocent = platform::namedLabel(this, "lblprocent");
    lblprocent->setGeometry(10, 48, 310, 20);
    Command1 = platform::namedButton(this, "Command1", QStringLiteral("Minimera"));
    Command1->setGeometry(220, 74, 100, 28);
    connect(Command1, &QPushButton::clicked, this, [this] { showMinimized(); });
    setWindowState(Qt::WindowMinimized);
    // "Förbereder backup..." with its dots differs from the empty-text default, so the starting
    // caption gets the " - Backup pågår" suffix.
    setProgressText(QStringLiteral("Förbereder backup..."), false);
}

// Empty text falls back to "Förbereder backup", whose caption has no suffix. Every other text gets
// " - Backup pågår", and a run with errors gets a '!' in front. For example, "45%" with errors
// gives the caption "!45% - Backup pågår".
void frmprocent::setProgressText(const QString& text, bool runHadErrors) {
    const QString t = text.isEmpty() ? QStringLiteral("Förbereder backup") : text;
    lblprocent->setText(t);
    QString caption = t == QStringLiteral("Förbereder backup") ? t : t + QStringLiteral(" - Backup pågår");
    if (runHadErrors)
        caption.prepend('!');
    setWindowTitle(caption);
    // The test is on the text, not the caption, so the window unloads itself on "100%" or "!100%",
    // whatever the error flag is.
    if (t == QLatin1String("100%") || t == QLatin1String("!100%"))
        program().unload<frmprocent>();
}
