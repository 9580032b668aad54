// The folder synchronisation window: its controls, looks, histories, pickers and drops.
#include "foldersync/sync_window.h"

#include "core/module1.h"
#include "core/program.h"
#include "core/window_geometry.h"
#include "editor/histories.h"
#include "foldersync/host.h"
#include "foldersync/sync_engine.h"
#include "foldersync/sync_logic.h"
#include "platform/accessibility.h"
#include "platform/click_label.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/icons.h"
#include "platform/progress_bar.h"
#include "platform/widgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>

namespace {
// Sizes below are written in twips and divided by this to get pixels, with integer division: 9600
// / 15 gives 640 and 6800 / 15 gives 453.
constexpr int kTwip = 15;

// Creates the check box through platform::named with the given object name and text, then sets its
// starting tick; the caller keeps the returned pointer.
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, bool ticked) {
    auto* c = platform::named<QCheckBox>(parent, name, text);
    c->setChecked(ticked);
    return c;
}

// Builds a boxed frame holding a label painted in the selection colours, to serve as a bar. The
// label comes back through `label` and is also stored in the frame's `bar` member. Form_Load
// starts it at zero width, and resizeEvent afterwards sets only its height.
QFrame* bar(QWidget* parent, const char* frameName, const char* labelName, QLabel*& label) {
    auto* f = platform::named<platform::BarBox>(parent, frameName);
    f->setFrameShape(QFrame::Box);
    label = platform::named<platform::BarLabel>(f, labelName);
    // Without auto-fill the label's Window colour is not painted, so the highlight background set
    // below would not show.
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Highlight));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::HighlightedText));
    label->setPalette(pal);
    f->bar = label;
    return f;
}

// A read-only field that starts with the placeholder "---". The accessible name gives a screen
// reader a label, since the field has no visible one.
QLineEdit* progressField(QWidget* parent, const char* name, const QString& accessible) {
    auto* t = platform::named<QLineEdit>(parent, name);
    t->setText(QStringLiteral("---"));
    t->setReadOnly(true);
    t->setAccessibleName(accessible);
    return t;
}
} // namespace

// The controls must exist before Form_Load, which fills txtmapp1 and txtmapp2 from the histories
// and resizes the window; the resize in turn reaches resizeEvent, which places every control.
frmmappsync::frmmappsync() {
    setObjectName(QStringLiteral("frmmappsync"));
    setWindowTitle(QStringLiteral("Mappkopiering"));
    setWindowFlag(Qt::Window);
    createControls();
    Form_Load();
}

frmmappsync::~frmmappsync() = default;

// Creates every control with its object name and parent. No layout manager is used: resizeEvent
// places each control by hand. The progress group, Avbryt, the error icon, the counters and the
// log view start hidden.
void frmmappsync::createControls() {
    imgsynk = platform::namedLabel(this, "imgsynk");
    imgsynk->setPixmap(platform::picture(platform::Picture::Sync, 32));
    imgsynk->setToolTip(QStringLiteral("Synkronisering..."));
    Label1 = platform::namedLabel(
        this, "Label1",
        QStringLiteral("Här kan du kopiera två mappar mellan varandra för att de ska få identiskt innehåll. "
                       "Båda mapparna får senaste versionen av varje fil. Du kan dra & släppa mappar från "
                       "filhanteraren till fälten nedan."));
    Label1->setWordWrap(true);

    Frame1 = platform::named<QFrame>(this, "Frame1");
    Frame1->setFrameShape(QFrame::StyledPanel);
    Label2 = platform::namedLabel(Frame1, "Label2", QStringLiteral("Mapp 1:"));
    Label3 = platform::namedLabel(Frame1, "Label3", QStringLiteral("Mapp 2:"));
    // Both folder rows are built in one loop. The pointers to the member pointers let index 0 fill
    // txtmapp1 and cmdhämtamapp1, and index 1 fill txtmapp2 and cmdhämtamapp2.
    QComboBox** fields[2] = {&txtmapp1, &txtmapp2};
    QPushButton** pickers[2] = {&cmdhämtamapp1, &cmdhämtamapp2};
    const char* fieldNames[2] = {"txtmapp1", "txtmapp2"};
    const char* pickerNames[2] = {"cmdhämtamapp1", "cmdhämtamapp2"};
    for (int i = 0; i < 2; ++i) {
        QComboBox* c = platform::named<QComboBox>(Frame1, fieldNames[i]);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert); // the history grows only when a run starts
        c->lineEdit()->setAcceptDrops(true);
        // The filter sits on the inner line edit, where drags arrive. There eventFilter turns a
        // drop of files into the field's text.
        c->lineEdit()->installEventFilter(this);
        *fields[i] = c;
        QPushButton* b = platform::namedButton(Frame1, pickerNames[i], QString());
        b->setIcon(platform::icon(platform::Picture::Folder));
        b->setToolTip(QStringLiteral("Välj mapp..."));
        // Two buttons of one tooltip: a screen reader tells them apart by the folder they fill.
        b->setAccessibleName(QStringLiteral("Välj Mapp %1...").arg(i + 1));
        *pickers[i] = b;
    }
    Label2->setBuddy(txtmapp1);
    Label3->setBuddy(txtmapp2);
    lblCount = platform::namedLabel(Frame1, "lblCount", QStringLiteral("0"));
    lblCount2 = platform::namedLabel(Frame1, "lblCount2", QStringLiteral("0"));
    lblCount->hide();
    lblCount2->hide();

    // framesetup (the options) and Frame2 (the progress) get the same rectangle in resizeEvent;
    // setRunningLook and setIdleLook show one of them and hide the other.
    framesetup = platform::named<QGroupBox>(this, "framesetup", QStringLiteral("Inställningar"));
    Label5 = platform::namedLabel(framesetup, "Label5", QStringLiteral("Mapp 1"));
    Label6 = platform::namedLabel(framesetup, "Label6", QStringLiteral("Mapp 2"));
    Label4 = platform::namedLabel(framesetup, "Label4", QStringLiteral("Mapp 1      ----->"));
    chkfrånsökväg1 = checkBox(framesetup, "chkfrånsökväg1", QStringLiteral("Kopiera"), true);
    chkfrånsökväg1->setAccessibleName(QStringLiteral("Kopiera från Mapp 1 till Mapp 2"));
    Label7 = platform::namedLabel(framesetup, "Label7", QStringLiteral("<-----     Mapp 2"));
    chkfrånsökväg2 = checkBox(framesetup, "chkfrånsökväg2", QStringLiteral("Kopiera"), true);
    chkfrånsökväg2->setAccessibleName(QStringLiteral("Kopiera från Mapp 2 till Mapp 1"));
    chksimulera = checkBox(framesetup, "chksimulera", QStringLiteral("Simulera"), false);
    Label8 = platform::namedLabel(framesetup, "Label8", QStringLiteral("Kopiera bara filer av denna typ:"));
    txtpattern = platform::named<QLineEdit>(framesetup, "txtpattern");
    txtpattern->setText(QStringLiteral("*.*"));
    Label8->setBuddy(txtpattern);

    Frame2 = platform::named<QGroupBox>(this, "Frame2", QStringLiteral("Förlopp"));
    txtmapp = progressField(Frame2, "txtmapp", QStringLiteral("Mapp"));
    txtfil = progressField(Frame2, "txtfil", QStringLiteral("Fil"));
    Picture1 = bar(Frame2, "Picture1", "lblprocent1", lblprocent1);
    Picture2 = bar(Frame2, "Picture2", "lblprocent2", lblprocent2);
    lbl2 = platform::namedLabel(Frame2, "lbl2", QStringLiteral("Kopierade filer: 0"));
    lblinfo = platform::namedLabel(Frame2, "lblinfo", QStringLiteral("---"));
    Frame2->hide();

    cmdkör = platform::namedButton(this, "cmdkör", QStringLiteral("Kör synkronisering på dessa mappar"));
    QFont bold = cmdkör->font();
    bold.setBold(true);
    cmdkör->setFont(bold);
    cmdavbryt = platform::namedButton(this, "cmdavbryt", QStringLiteral("Avbryt"));
    cmdavbryt->hide();
    cmdstäng = platform::namedButton(this, "cmdstäng", QStringLiteral("Stäng"));
    // Escape closes the window, or asks to cancel during a run: only one of the two is shown.
    platform::setCancelButton(cmdavbryt, true);
    platform::setCancelButton(cmdstäng, true);
    imgerr = platform::namedLabel(this, "imgerr");
    imgerr->setPixmap(platform::picture(platform::Picture::Error, 24));
    imgerr->setToolTip(QStringLiteral("Fel uppstod"));
    imgerr->hide();
    lblhjälp = platform::named<platform::ClickLabel>(this, "lblhjälp", QStringLiteral("Hjälp"));
    lblhjälp->setStyleSheet(QStringLiteral("color: rgb(0,0,192); text-decoration: underline;"));
    lblhjälp->setCursor(Qt::PointingHandCursor);
    lblhjälp->setAccessibleName(QStringLiteral("Hjälp"));
    lblhjälp->onClick = [this] { lblhjälp_Click(); };

    txtloggtext = platform::named<QPlainTextEdit>(this, "txtloggtext");
    txtloggtext->setReadOnly(true);
    txtloggtext->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtloggtext->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtloggtext->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtloggtext->setAccessibleName(QStringLiteral("Logg"));
    txtloggtext->setPlainText(QStringLiteral("Logg"));

    Frame3 = platform::named<QFrame>(this, "Frame3");
    Frame3->setFrameShape(QFrame::StyledPanel);
    Frame3->setAutoFillBackground(true);
    Text1 = platform::named<QTextEdit>(Frame3, "Text1");
    Text1->setReadOnly(true);
    Text1->setLineWrapMode(QTextEdit::NoWrap);
    Text1->setAccessibleName(QStringLiteral("Logg"));
    // Not a cancel button: Escape over the log view closes the window (keyPressEvent).
    Command1 = platform::namedButton(Frame3, "Command1", QStringLiteral("OK"));
    Frame3->hide();
    Frame3->move(-10000, -10000); // outside the visible area until a run ends
    // While the log view covers the window, what lies beneath is out of reach: Tab, Space and a
    // screen reader meet only the view.
    platform::coverWhileShown(Frame3, platform::coverableLayer(this, {Frame3}));

    // The pickers and drops share one path per field: pickFolder and dropOn take the combo box
    // they fill.
    connect(cmdhämtamapp1, &QPushButton::clicked, this, [this] { cmdhämtamapp1_Click(); });
    connect(cmdhämtamapp2, &QPushButton::clicked, this, [this] { cmdhämtamapp2_Click(); });
    // A folder chosen from one history brings the folder it was used with, never a stranger.
    connect(txtmapp1, &QComboBox::activated, this, [this](int i) { visa_partner(txtmapp1, txtmapp2, i); });
    connect(txtmapp2, &QComboBox::activated, this, [this](int i) { visa_partner(txtmapp2, txtmapp1, i); });
    connect(cmdkör, &QPushButton::clicked, this, [this] { cmdkör_Click(); });
    connect(cmdavbryt, &QPushButton::clicked, this, [this] { cmdavbryt_Click(); });
    connect(cmdstäng, &QPushButton::clicked, this, [this] { cmdstäng_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(txtloggtext, &QPlainTextEdit::textChanged, this, [this] { txtloggtext_Change(); });
}

// Runs once from the constructor, after createControls.
void frmmappsync::Form_Load() {
    setWindowIcon(synchost::mainIcon());
    // The window opens at 640 by 453 pixels and cannot shrink below 8400 / 15 = 560 by 6000 / 15 =
    // 400.
    resize(9600 / kTwip, 6800 / kTwip);
    setMinimumSize(8400 / kTwip, 6000 / kTwip);
    // Both bars start empty: the width goes to 0 while the height is kept.
    lblprocent1->resize(0, lblprocent1->height());
    lblprocent2->resize(0, lblprocent2->height());
    // cmdstäng and cmdavbryt share one place: resizeEvent lays both out there.
    load_sökvägar();
    // Histories that pair nothing offer one folder: their two newest were never run together.
    for (QComboBox* c : {txtmapp1, txtmapp2})
        if (c->count() > 0 && (historiesPaired_ || c == txtmapp1 || txtmapp1->count() == 0))
            c->setCurrentIndex(0);
    // Centring comes after the resize, so it uses the final size.
    geometry::centreOverMainWindow(this);
}

void frmmappsync::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int w = width(), h = height();
    // All positions are fixed pixel offsets. Only the folder fields' width, the right-aligned
    // controls and the log box's size follow the window.
    const int inner = w - 16;
    imgsynk->setGeometry(8, 8, 32, 32);
    Label1->setGeometry(48, 4, w - 56, 46);

    Frame1->setGeometry(8, 52, inner, 68);
    const int countW = 96, pickW = 28;
    // What is left after the label column (66), the picker, the counter and two 8-pixel gaps. For
    // a 640-wide window: inner = 624, so fieldW = 624 - 66 - 28 - 8 - 96 - 8 = 418.
    const int fieldW = inner - 66 - pickW - 8 - countW - 8;
    for (int i = 0; i < 2; ++i) {
        // The rows are 30 pixels apart, at y = 6 and y = 36, inside Frame1's height of 68.
        const int y = 6 + i * 30;
        (i == 0 ? Label2 : Label3)->setGeometry(8, y, 56, 26);
        (i == 0 ? txtmapp1 : txtmapp2)->setGeometry(66, y, fieldW, 26);
        (i == 0 ? cmdhämtamapp1 : cmdhämtamapp2)->setGeometry(66 + fieldW + 4, y, pickW, 26);
        (i == 0 ? lblCount : lblCount2)->setGeometry(inner - countW - 4, y, countW, 26);
    }

    // QRect::bottom() is top + height - 1, so the options end at 261 and the button row `by` lands
    // at 269.
    const QRect options(8, 126, inner, 136);
    framesetup->setGeometry(options);
    Label5->setGeometry(16, 24, 120, 20);
    Label6->setGeometry(260, 24, 120, 20);
    Label4->setGeometry(16, 48, 130, 22);
    chkfrånsökväg1->setGeometry(150, 48, 100, 22);
    chkfrånsökväg2->setGeometry(150, 74, 100, 22);
    Label7->setGeometry(260, 74, 130, 22);
    chksimulera->setGeometry(inner - 130, 48, 120, 22);
    Label8->setGeometry(16, 104, 230, 24);
    txtpattern->setGeometry(250, 104, 140, 24);

    Frame2->setGeometry(options);
    const int fw = inner - 20;
    txtmapp->setGeometry(10, 22, fw, 24);
    txtfil->setGeometry(10, 50, fw, 24);
    Picture1->setGeometry(10, 80, fw, 12);
    // Only the bar labels' heights are set here: 2 pixels less than their frames. Their widths
    // stay as they were last set.
    lblprocent1->resize(lblprocent1->width(), 10);
    Picture2->setGeometry(10, 96, fw, 16);
    lblprocent2->resize(lblprocent2->width(), 14);
    lbl2->setGeometry(10, 114, 200, 20);
    lblinfo->setGeometry(220, 114, fw - 210, 20);

    const int by = options.bottom() + 8;
    cmdkör->setGeometry(8, by, 300, 30);
    imgerr->setGeometry(316, by + 3, 24, 24);
    lblhjälp->setGeometry(inner - 160, by + 6, 50, 20);
    cmdstäng->setGeometry(inner - 100, by, 108, 30);
    // Avbryt takes Stäng's exact rectangle; the looks show only one of the two.
    cmdavbryt->setGeometry(cmdstäng->geometry());
    // The log box fills the rest of the height, but is never less than 40 pixels. At a height of
    // 453 it gets 453 - 269 - 46 = 138.
    txtloggtext->setGeometry(8, by + 38, inner, std::max(40, h - by - 46));

    // A log view already open is laid out again over the new size.
    if (Frame3->isVisible())
        showLogView();
    // Runs after the frames have their new sizes, so the progress controls are brought up to date
    // against them.
    applyProgress();
}

void frmmappsync::closeEvent(QCloseEvent* e) {
    // During a run the close box is "Avbryt": the run ends with its logs, the window stays.
    if (running_) {
        e->ignore();
        cmdavbryt_Click();
        return;
    }
    // Only an accepted close unloads the window from the program.
    e->accept();
    program().unload<frmmappsync>();
}

// ---- histories --------------------------------------------------------------------------------

void frmmappsync::load_sökvägar() {
    // The entries read are appended after whatever the combo boxes already hold. historiesPaired_
    // follows the file, so that visa_partner and save_sökvägar know whether entry i of one list
    // goes with entry i of the other.
    const synclogic::Histories h =
        synclogic::readHistories(synclogic::historyFile(program().programFolder()));
    histories::setItems(txtmapp1, histories::items(txtmapp1) + h.mapp1);
    histories::setItems(txtmapp2, histories::items(txtmapp2) + h.mapp2);
    historiesPaired_ = h.paired;
}

// withPair works out the new lists from the current entries and the two texts. historiesPaired_ is
// taken from its result because withPair may start the lists over as paired. A RunError from
// writeHistories reaches the caller, and the boxes are already updated by then.
void frmmappsync::save_sökvägar() {
    const synclogic::Histories h =
        synclogic::withPair({histories::items(txtmapp1), histories::items(txtmapp2), historiesPaired_},
                            txtmapp1->currentText(), txtmapp2->currentText());
    historiesPaired_ = h.paired;
    // A list that did not change is not set again.
    if (h.mapp1 != histories::items(txtmapp1))
        histories::setItems(txtmapp1, h.mapp1);
    if (h.mapp2 != histories::items(txtmapp2))
        histories::setItems(txtmapp2, h.mapp2);
    synclogic::writeHistories(synclogic::historyFile(program().programFolder()), h);
}

// When the histories are unpaired or out of step, the partner is empty. The other field then gets
// index -1 and an empty text, so no folder from another pair stays showing. For example, choosing
// entry 2 of two paired lists of 5 selects entry 2 in the other field.
void frmmappsync::visa_partner(QComboBox* chosen, QComboBox* other, int index) {
    const QString p =
        synclogic::partner(histories::items(chosen), histories::items(other), index, historiesPaired_);
    // The index is set before the text: setting the index would replace an edit text written
    // first.
    other->setCurrentIndex(p.isEmpty() ? -1 : index);
    other->setEditText(p);
}

// ---- folder pickers and drops -----------------------------------------------------------------

QString frmmappsync::hämta_specialmapp(int id) {
    // An id below 1 gives an empty start folder; any other id gives the home folder.
    return id < 1 ? QString() : QDir::homePath();
}

QString frmmappsync::välj_mapp(int rootId, int flags, const QString& title, const QString& startFolder) {
    // Only a rootId above 0 leads to hämta_specialmapp; otherwise the picker starts at
    // startFolder.
    Q_UNUSED(flags); // the desktop's folder picker always offers a text field and new folders
    return program().dialogs.pickFolder(title, rootId > 0 ? hämta_specialmapp(rootId) : startFolder);
}

void frmmappsync::pickFolder(QComboBox* field) {
    // The picker does nothing during a run, since the folder fields are disabled then.
    if (running_)
        return;
    const QString folder =
        välj_mapp(0, 0x150, QStringLiteral("Leta upp mappen du vill synkronisera, och klicka på Välj"),
                  field->currentText());
    // A cancelled picker gives an empty text, and the field keeps what it had.
    if (folder.isEmpty())
        return;
    try {
        // A chosen folder that does not exist is reported instead of being filled in. A RunError
        // from reading it is logged with the place "Synkronisera mappar, Välj mapp".
        if (platform::fileInfo(folder).exists)
            field->setEditText(folder);
        else
            Module1::logga_meddelande(
                0, -1, QStringLiteral("Mappen \"") + folder + QStringLiteral("\" finns inte!"), QString());
    } catch (const platform::RunError& e) {
        Module1::logga_meddelande(e, -1, QStringLiteral("Ett fel uppstod."),
                                  QStringLiteral("Synkronisera mappar, Välj mapp"));
    }
}

void frmmappsync::cmdhämtamapp1_Click() {
    pickFolder(txtmapp1);
}

void frmmappsync::cmdhämtamapp2_Click() {
    pickFolder(txtmapp2);
}

void frmmappsync::dropOn(QComboBox* field, const QStringList& files, const QString& place) {
    if (running_)
        return; // the folder fields are out of reach during a run
    // An empty list is logged as an error under `place`, for example a drop whose URLs were all
    // non-local.
    if (files.isEmpty()) {
        Module1::logga_meddelande(0, -1, QStringLiteral("Ett fel uppstod."), place);
        return;
    }
    // Only the first dropped path is used; any others are ignored.
    field->setEditText(files.first());
}

void frmmappsync::txtmapp1_OLEDragDrop(const QStringList& files) {
    dropOn(txtmapp1, files, QStringLiteral("Mapp 1, drag n drop"));
}

void frmmappsync::txtmapp2_OLEDragDrop(const QStringList& files) {
    dropOn(txtmapp2, files, QStringLiteral("Mapp 2, drag n drop"));
}

bool frmmappsync::eventFilter(QObject* watched, QEvent* e) {
    // Only the two folder fields' line edits are handled here; other watched objects go to the
    // base class.
    const bool first = watched == txtmapp1->lineEdit();
    if (!first && watched != txtmapp2->lineEdit())
        return QWidget::eventFilter(watched, e);
    // Both DragEnter and DragMove must be accepted for a drag carrying URLs, or the drop would be
    // refused. Drags without URLs fall through to the line edit's own handling.
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
        auto* d = static_cast<QDropEvent*>(e);
        if (d->mimeData()->hasUrls()) {
            d->acceptProposedAction();
            return true;
        }
    } else if (e->type() == QEvent::Drop) {
        auto* d = static_cast<QDropEvent*>(e);
        if (!d->mimeData()->hasUrls())
            return false; // dropped text is typed into the field as usual
        QStringList files;
        // Non-local URLs are left out, so the list can end up empty even though URLs were dropped.
        for (const QUrl& u : d->mimeData()->urls())
            if (u.isLocalFile())
                files << u.toLocalFile();
        // Returning true keeps the line edit from also inserting the dropped URLs as text.
        d->acceptProposedAction();
        first ? txtmapp1_OLEDragDrop(files) : txtmapp2_OLEDragDrop(files);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

// ---- buttons, help, log box -------------------------------------------------------------------

void frmmappsync::cmdavbryt_Click() {
    // The lines of the files copied so far are on disk before the question waits.
    if (running_)
        engine().flushLogsKeepingFailure();
    // Yes sets cmdavbryt_Tag to "1", the run's cancel request; No leaves the run going. closeEvent
    // also comes here during a run.
    if (program().dialogs.msgBox(QStringLiteral("Vill du avbryta?"), platform::MsgButtons::YesNo,
                                 platform::MsgIcon::Question,
                                 QStringLiteral("Avbryta?")) == platform::Answer::Yes)
        cmdavbryt_Tag = QStringLiteral("1");
}

void frmmappsync::cmdstäng_Click() {
    // This passes through closeEvent, which turns into the cancel question during a run.
    close();
}

// The log view covers "Stäng", so no cancel button is shown to take Escape: one Escape after a
// run closes the window as "Stäng" would.
void frmmappsync::keyPressEvent(QKeyEvent* e) {
    // Only a plain Escape is handled, and only while the log view is shown; any other key goes to
    // the base class.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && Frame3->isVisible()) {
        cmdstäng_Click();
        return;
    }
    QWidget::keyPressEvent(e);
}

void frmmappsync::Command1_Click() {
    // Hiding the view is enough: coverWhileShown gives the controls beneath back to the keyboard
    // and screen readers.
    Frame3->hide();
    cmdkör->setFocus(); // the focus leaves the hidden view
}

void frmmappsync::lblhjälp_Click() {
    Module1::öppna_hjälp();
}

// Every change of the log text moves the cursor to the end, so the box follows the newest line.
void frmmappsync::txtloggtext_Change() {
    QTextCursor c = txtloggtext->textCursor();
    c.movePosition(QTextCursor::End);
    txtloggtext->setTextCursor(c);
}

void frmmappsync::addLogLine(const QString& text) {
    // A separate cursor inserts at the end without a trailing line break. Each line therefore
    // starts with '\n', and the first one follows the starting text "Logg". The insert fires
    // textChanged, which scrolls the box through txtloggtext_Change.
    QTextCursor c(txtloggtext->document());
    c.movePosition(QTextCursor::End);
    c.insertText(QLatin1Char('\n') + platform::timeText(program().clock.now()) + text);
}

// ---- looks ------------------------------------------------------------------------------------

void frmmappsync::setRunningLook() {
    // During a run the folder fields and Kör are disabled and Stäng gives way to Avbryt, so the
    // pair cannot change while the run works on it.
    framesetup->hide();
    Frame2->show();
    cmdstäng->hide();
    cmdavbryt->show();
    cmdkör->setEnabled(false);
    Frame1->setEnabled(false);
}

void frmmappsync::setIdleLook() {
    // This undoes setRunningLook step for step.
    cmdavbryt->hide();
    cmdstäng->show();
    cmdkör->setEnabled(true);
    Frame1->setEnabled(true);
    Frame2->hide();
    framesetup->show();
}

void frmmappsync::showLogView() {
    // The view is inset 120 / 15 = 8 pixels left, right and at the bottom, with its top at 0. For
    // a 640 by 453 window it is 624 by 445.
    Frame3->setGeometry(120 / kTwip, 0, width() - 2 * 120 / kTwip, height() - 120 / kTwip);
    const int fw = Frame3->width(), fh = Frame3->height();
    // The text area leaves 48 pixels at the bottom, where OK sits 36 pixels up from the frame's
    // edge.
    Text1->setGeometry(6, 6, fw - 12, fh - 48);
    Command1->setGeometry(fw - 96, fh - 36, 90, 28);
    Frame3->show();
    Frame3->raise();
    // The view covers the other controls: the keyboard starts on its OK, and Enter presses it.
    Command1->setDefault(true);
    Command1->setFocus();
}
