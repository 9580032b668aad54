// The job editor window: its controls and pages, the tab column, the help icons, cancelling and
// the geometry file.
#include "editor/job_editor_window.h"

#include "core/window_geometry.h"

#include "core/module1.h"
#include "core/program.h"
#include "platform/accessibility.h"
#include "platform/click_label.h"
#include "platform/icons.h"
#include "platform/textfile.h"
#include "platform/vb.h"
#include "platform/widgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QUrl>

namespace {

// Window width in twips, turned into pixels by geometry::tw in Form_Load. The left edge of the
// pages and of the job-name banner goes through the same conversion, while every other size and
// position in this file is given in pixels directly.
constexpr int kWindowWidthTwips = 7815;
constexpr int kPageLeftTwips = 1920;
// Height in pixels of the fixed-size window. The tab column (Picture2) takes this height less 16,
// and the OK, Avbryt and "?" buttons sit 40 above its bottom, so changing it moves them all
// together.
constexpr int kWindowHeight = 420;
// Top, width and height in pixels shared by all six page frames, so each page covers the same
// rectangle and the one in front hides the others.
constexpr int kPageTop = 36;
constexpr int kPageWidth = 385;
constexpr int kPageHeight = 330;

// Line break used to join the help texts and the version notice.
const QString kCrLf = QStringLiteral("\r\n");

// Creates a child widget and gives it an object name read as UTF-8, so names with å, ä or ö stay
// intact. The parent takes ownership of the widget.
template <class W> W* make(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromUtf8(name));
    return w;
}

// Makes an unnamed caption label at a fixed position. The caller may keep the returned pointer to
// set a buddy on it.
QLabel* label(QWidget* parent, const QString& text, int x, int y, int w, int h = 16) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

// Makes a square 24-pixel icon button whose tooltip is the only text it shows.
QPushButton* pictureButton(QWidget* parent, const char* name, platform::Picture p, const QString& tip, int x,
                           int y) {
    auto* b = make<QPushButton>(parent, name);
    b->setIcon(platform::icon(p));
    b->setToolTip(tip);
    b->setGeometry(x, y, 24, 24);
    return b;
}

// Makes a check box 20 pixels high and 320 wide, unless the caller narrows it.
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, int x, int y, int w = 320) {
    auto* c = make<QCheckBox>(parent, name);
    c->setText(text);
    c->setGeometry(x, y, w, 20);
    return c;
}

QListWidget* listBox(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* l = make<QListWidget>(parent, name);
    l->setGeometry(x, y, w, h);
    return l;
}

// Makes a single-line edit 22 pixels high; only its width varies.
QLineEdit* textBox(QWidget* parent, const char* name, int x, int y, int w) {
    auto* t = make<QLineEdit>(parent, name);
    t->setGeometry(x, y, w, 22);
    return t;
}

// The pictures and captions of the tabs, by index.
struct TabLook {
    // Picture shown at 24 pixels to the left of the caption.
    platform::Picture picture;
    // Caption as UTF-8. A hyphen followed by a blank marks where the label may wrap.
    const char* caption;
    // Position differs from the index: index 5 (Lagringsplats) is drawn third. The column
    // therefore reads 0, 1, 5, 2, 3, 4 from the top, while the click handlers and page() still use
    // the index.
    int position; // from the top, 1-based
};
// Six entries, one per tab and per page; createControls and Form_Load loop over exactly these six.
const TabLook kTabs[6] = {
    {platform::Picture::Setup, "Alternativ", 1},
    {platform::Picture::SourceFolders, "Källmappar", 2},
    {platform::Picture::Remove, "Filter", 4},
    {platform::Picture::Run, "Start/stopp", 5},
    {platform::Picture::Restore, "Versions- hantering", 6},
    {platform::Picture::Backup, "Lagringsplats", 3},
};

} // namespace

// Builds every control first, then connects the handlers from the other editor files. Form_Load
// runs last because it touches the help icons, pages and tabs created here.
frmaddmapp::frmaddmapp() {
    setObjectName(QStringLiteral("frmaddmapp"));
    // A fixed-size dialog with only a title bar and a close button; the close button ends in
    // closeEvent.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Ny inställning"));
    createControls();
    connectFolderControls();
    connectListControls();
    connectVersionControls();
    connectRenameControls();
    Form_Load();
}

// The child widgets are owned through Qt parenting and go with the window.
frmaddmapp::~frmaddmapp() = default;

// Builds the tab column, the job-name banner, the notice panel, the six pages and the bottom
// buttons, then sets the Tab order and connects the controls that live in this file. The connects
// come after the pages exist, so defaults set while building (such as the first path-type radio
// button) call no handler.
void frmaddmapp::createControls() {
    Picture2 = make<QFrame>(this, "Picture2");
    // A top of 8 and a height of kWindowHeight minus 16 leave the same margin above and below the
    // column.
    Picture2->setGeometry(6, 8, 118, kWindowHeight - 16);
    for (int i = 0; i < 6; ++i) {
        // A press anywhere on a tab selects it, once.
        auto* tab = new platform::PressItem(Picture2, platform::PressItem::Kind::PageTab);
        // Each tab is 52 high on a 56-pixel step. For example, position 3 gives y = 2 + 2 × 56 =
        // 114.
        tab->setObjectName(QStringLiteral("flik%1").arg(i));
        tab->setGeometry(2, 2 + (kTabs[i].position - 1) * 56, 112, 52);
        // A press on the tab body and a press on its picture both end in visa_flik with the same
        // index.
        tab->onPress = [this, i] { flik_Click(i); };
        tab->onPicturePress = [this, i] { imgflik_Click(i); };
        flik[i] = tab;
        // The name given by make is replaced on the next line with one that carries the index; the
        // same happens for the caption label below.
        imgflik[i] = make<QLabel>(flik[i], "imgflik");
        imgflik[i]->setObjectName(QStringLiteral("imgflik%1").arg(i));
        imgflik[i]->setPixmap(platform::picture(kTabs[i].picture, 24));
        imgflik[i]->setGeometry(3, 14, 24, 24);
        lblflik[i] = make<QLabel>(flik[i], "lblflik");
        lblflik[i]->setObjectName(QStringLiteral("lblflik%1").arg(i));
        lblflik[i]->setText(QString::fromUtf8(kTabs[i].caption));
        // A blank after a hyphen in a caption is only where its label wraps: read as one word.
        const QString spoken = lblflik[i]->text().remove(QStringLiteral("- "));
        // Worked example: "Versions- hantering" becomes "Versionshantering" for the tab and its
        // label, while the shown caption keeps its wrap point.
        tab->setAccessibleName(spoken);
        lblflik[i]->setAccessibleName(spoken);
        lblflik[i]->setWordWrap(true);
        lblflik[i]->setGeometry(29, 4, 82, 44);
        // The tab is told which picture and caption it holds, so presses on either go through its
        // own handlers.
        tab->setParts(imgflik[i], lblflik[i]);
    }

    // A banner across the top of the page area, bold on a light green background, at the same left
    // edge as the pages.
    lbljobbnamn = make<QLabel>(this, "lbljobbnamn");
    lbljobbnamn->setGeometry(geometry::tw(kPageLeftTwips), 8, kPageWidth, 22);
    lbljobbnamn->setAutoFillBackground(true);
    QPalette pal = lbljobbnamn->palette();
    pal.setColor(QPalette::Window, QColor(192, 255, 192));
    lbljobbnamn->setPalette(pal);
    QFont bold = lbljobbnamn->font();
    bold.setBold(true);
    lbljobbnamn->setFont(bold);
    lbljobbnamn->setIndent(6);

    // The notice panel lies under the pages: a tab brought to the front covers it.
    picstänginfo = make<QFrame>(this, "picstänginfo");
    // The panel gets its size here and its centred position in Form_Load, once the window's fixed
    // size is known. It starts hidden.
    picstänginfo->setFrameStyle(QFrame::Box | QFrame::Plain);
    picstänginfo->setAutoFillBackground(true);
    picstänginfo->resize(280, 100);
    picstänginfo->hide();
    lblstänginfo = make<QLabel>(picstänginfo, "lblstänginfo");
    lblstänginfo->setGeometry(8, 8, 264, 84);
    lblstänginfo->setAlignment(Qt::AlignCenter);
    lblstänginfo->setWordWrap(true);

    // All six pages share this rectangle. Each is a raised panel that fills its own background, so
    // a covered page never shows through.
    const QRect pageRect(geometry::tw(kPageLeftTwips), kPageTop, kPageWidth, kPageHeight);
    Frame2 = make<QFrame>(this, "Frame2");
    Frame3 = make<QFrame>(this, "Frame3");
    Frame4 = make<QFrame>(this, "Frame4");
    Frame5 = make<QFrame>(this, "Frame5");
    Frame6 = make<QFrame>(this, "Frame6");
    Frame7 = make<QFrame>(this, "Frame7");
    for (QFrame* f : {Frame2, Frame3, Frame4, Frame5, Frame6, Frame7}) {
        f->setGeometry(pageRect);
        f->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        f->setAutoFillBackground(true);
    }

    // The page builders set the member pointers that orderTabs and the connects below read, so
    // they must run before both.
    createOptionsPage();
    createFoldersPage();
    createFilterPage();
    createStartStopPage();
    createVersionPage();
    createStoragePage();

    cmdok = make<QPushButton>(this, "cmdok");
    cmdok->setText(QStringLiteral("OK"));
    // OK is marked as the default button.
    cmdok->setGeometry(330, kWindowHeight - 40, 85, 28);
    cmdok->setDefault(true);
    cmdstäng = make<QPushButton>(this, "cmdstäng");
    cmdstäng->setText(QStringLiteral("Avbryt"));
    cmdstäng->setGeometry(425, kWindowHeight - 40, 85, 28);
    // The "?" button starts hidden.
    Command1 = make<QPushButton>(this, "Command1");
    Command1->setText(QStringLiteral("?"));
    Command1->setGeometry(296, kWindowHeight - 40, 28, 28);
    Command1->hide();
    // A clickable label underlined like a link, placed left of the buttons; its click opens the
    // help.
    auto* helpLink = make<platform::ClickLabel>(this, "lblhjälp");
    helpLink->onClick = [this] { lblhjälp_Click(); };
    lblhjälp = helpLink;
    lblhjälp->setText(QStringLiteral("Hjälp"));
    QFont underlined = lblhjälp->font();
    underlined.setUnderline(true);
    lblhjälp->setFont(underlined);
    lblhjälp->setGeometry(140, kWindowHeight - 34, 60, 18);

    // Escape does what "Avbryt" does (while a folder is added, the folder page's own cancel).
    platform::setCancelButton(cmdstäng, true);
    // Runs after all pages are built, because the chain names controls from every page.
    orderTabs();

    QObject::connect(cmdok, &QPushButton::clicked, this, [this] { cmdok_Click(); });
    QObject::connect(cmdstäng, &QPushButton::clicked, this, [this] { cmdstäng_Click(); });
    QObject::connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    QObject::connect(cmdväljmapp, &QPushButton::clicked, this, [this] { cmdväljmapp_Click(); });
    // Only the two path-type radio buttons are connected here. They share a parent, so turning one
    // on turns the other off.
    for (int i = 0; i < 2; ++i)
        QObject::connect(optsökvägtyp[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // Each switch fires toggled twice, once for the button turned off and once for the one
            // turned on. Only the one turned on calls the handler, with its index, so the handler
            // runs once per change.
            if (on)
                optsökvägtyp_Click(i);
        });
    // Typing in the name field and choosing an entry from its list go to separate handlers.
    QObject::connect(txtnamn, &QComboBox::editTextChanged, this, [this] { txtnamn_Change(); });
    QObject::connect(txtnamn, &QComboBox::activated, this, [this] { txtnamn_Click(); });
    // Files or folders dropped on the storage field reach its handler as local paths.
    acceptDrops(txtbackupmapp, [this](const QStringList& paths) { txtbackupmapp_OLEDragDrop(paths); });
}

// Sets the Tab key's order over every control as one chain, each control followed by the next.
// focusFirstField walks the same chain, so a control left out of it is neither reached by Tab in
// this order nor considered for first focus.
void frmaddmapp::orderTabs() {
    const std::initializer_list<QWidget*> chain = {
        // the tab column, as it stands from the top
        flik[0], flik[1], flik[5], flik[2], flik[3], flik[4],
        // Alternativ
        txtnamn, cmdbytnamn, listpattern, cmdpatternplus, cmdpatternminus, help[5], chkuppdateramappar,
        help[6], chksynkroniseraej, help[3], chkignorerasaknadenhet, help[11],
        // Källmappar
        combomappar, cmdhämtamapp, cmduppdatera, cmdtabortmappar, cmdmappfullskärm, lstFoundFiles, chksubmapp,
        cmdexmappar, cmdexit,
        // Lagringsplats
        txtbackupmapp, cmdväljmapp, help[4], optsökvägtyp[0], optsökvägtyp[1], chkabsolutsökväg_huvudmapp,
        // Filter
        listexpattern, cmdexpatternplus, cmdexpatternminus, help[1], listexfiler, cmdexfilerplus,
        cmdexfilerminus, help[2], listmappfilter, cmdmappfilterplus, cmdmappfilterminus, help[7], txtexmb,
        // Start/stopp
        liststartstopp_stopp, cmdstartstopp_stopp, cmdstartstopp_stopp_minus, help[8],
        cmdstartstopp_teststopp, liststartstopp_start, cmdstartstopp_start, cmdstartstopp_start_minus,
        help[9], cmdstartstopp_teststart,
        // Versions- hantering
        chkversionshantering, listversionpattern, cmdversionpatternplus, cmdversionpatternminus, help[10],
        txtversion_mb, txtversionmax, txtversionmapp, cmdversionmapp,
        // under the pages
        lblhjälp, cmdok, cmdstäng};
    // A list's + and − go one after the other; its explanation icon follows them.
    // Hidden pages and controls are passed over by Tab; only the shown page's controls are reached.
    QWidget* previous = nullptr;
    // Each neighbouring pair is linked once, in list order, from the first tab to Avbryt.
    for (QWidget* w : chain) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

// Walks the focus chain from the name field and focuses the first control that is enabled, shown
// within this window and takes focus by Tab. It stops after one full turn or at the chain's end,
// and leaves focus as it was if nothing qualifies.
void frmaddmapp::focusFirstField() {
    // In edit mode the name field is disabled: start on what Tab reaches after it.
    QWidget* w = txtnamn;
    do {
        // isVisibleTo(this) leaves out controls on hidden pages and inside a hidden group, such as
        // the version settings while their frame is hidden.
        if (w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
        w = w->nextInFocusChain();
    } while (w && w != txtnamn);
}

// Sets first focus only when the show comes from the program itself, as with show(). A spontaneous
// show from the window system, such as a restore from minimized, keeps the focus the user left.
void frmaddmapp::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!e->spontaneous())
        focusFirstField();
}

// Creates help icon number n on a page and stores it in help[n]. The pages call it once for each
// number from 1 to 11, which Form_Load relies on when it gives all eleven their picture; until
// then the icon shows nothing.
void frmaddmapp::helpIcon(QWidget* parent, int n, const QString& topic, int x, int y) {
    auto* icon = new platform::ClickLabel(parent);
    icon->setObjectName(QStringLiteral("help%1").arg(n));
    icon->setGeometry(x, y, 18, 18);
    icon->setToolTip(QStringLiteral("Förklaring"));
    // A screen reader lists the page's links by name: each says what it explains.
    icon->setAccessibleName(QStringLiteral("Förklaring: ") + topic);
    // The click passes only the number; help_Click looks up its text through helpText.
    icon->onClick = [this, n] { help_Click(n); };
    help[n] = icon;
}

// Builds the Alternativ page (Frame3): the job name field, the rename button, the list of included
// file types and three options, each with a help icon.
void frmaddmapp::createOptionsPage() {
    QFrame* p = Frame3;
    QLabel* nameLabel = label(p, QStringLiteral("Namn för det här jobbet:"), 8, 8, 300);
    txtnamn = make<QComboBox>(p, "txtnamn");
    // Ties the caption to the combo box, so accessibility tools can name the field by it.
    nameLabel->setBuddy(txtnamn);
    txtnamn->setEditable(true);
    // Entering text does not add it to the list; the typed name stays only in the edit field.
    txtnamn->setInsertPolicy(QComboBox::NoInsert);
    txtnamn->setGeometry(8, 26, 330, 24);
    cmdbytnamn =
        pictureButton(p, "cmdbytnamn", platform::Picture::Edit, QStringLiteral("Ändra namn"), 344, 26);
    // The rename button starts hidden.
    cmdbytnamn->hide();
    listpattern = listBox(p, "listpattern", 8, 78, 300, 84);
    label(p, QStringLiteral("Kopiera bara filer av denna filtyp:"), 8, 60, 300)->setBuddy(listpattern);
    cmdpatternplus =
        pictureButton(p, "cmdpatternplus", platform::Picture::New, QStringLiteral("Lägg till..."), 314, 78);
    cmdpatternminus =
        pictureButton(p, "cmdpatternminus", platform::Picture::Remove, QStringLiteral("Ta bort"), 314, 106);
    // Help numbers on this page are 5, 6, 3 and 11, each beside the control it explains.
    helpIcon(p, 5, QStringLiteral("Kopiera bara filer av denna filtyp"), 346,
             110); // beside "Ta bort": Tab goes + then − then the icon
    chkuppdateramappar =
        checkBox(p, "chkuppdateramappar", QStringLiteral("Känn av ändringar i mappstrukturen"), 8, 178);
    // Detecting folder-structure changes is on by default for a new job.
    chkuppdateramappar->setChecked(true);
    helpIcon(p, 6, QStringLiteral("Känn av ändringar i mappstrukturen"), 346, 179);
    chksynkroniseraej = checkBox(p, "chksynkroniseraej", QStringLiteral("Förhindra spegling"), 8, 206);
    helpIcon(p, 3, QStringLiteral("Förhindra spegling"), 346, 207);
    chkignorerasaknadenhet =
        checkBox(p, "chkignorerasaknadenhet", QStringLiteral("Ignorera saknad enhet"), 8, 234);
    helpIcon(p, 11, QStringLiteral("Ignorera saknad enhet"), 346, 235);
}

// Builds the Källmappar page (Frame2): the source folder list and its buttons, the list of all
// found folders, the folder counts, the exclude button and the cancel button for a running folder
// load.
void frmaddmapp::createFoldersPage() {
    QFrame* p = Frame2;
    Label22 = make<QLabel>(p, "Label22");
    Label22->setText(QStringLiteral("Källmappar: (mappar som ska kopieras)"));
    Label22->setGeometry(8, 4, 300, 16);
    combomappar = listBox(p, "combomappar", 8, 22, 300, 70);
    combomappar->setToolTip(QStringLiteral("Huvudmappar"));
    Label22->setBuddy(combomappar);
    cmdhämtamapp =
        pictureButton(p, "cmdhämtamapp", platform::Picture::New, QStringLiteral("Lägg till..."), 314, 22);
    cmdtabortmappar = pictureButton(p, "cmdtabortmappar", platform::Picture::Remove,
                                    QStringLiteral("Ta bort markerad källmapp"), 314, 50);
    cmduppdatera =
        pictureButton(p, "cmduppdatera", platform::Picture::Sync,
                      QStringLiteral("Läs in och uppdatera mappstrukturen för vald källmapp"), 344, 22);
    cmdmappfullskärm = pictureButton(p, "cmdmappfullskärm", platform::Picture::Folder,
                                     QStringLiteral("Visa större mapplista"), 344, 50);
    lstFoundFiles = listBox(p, "lstFoundFiles", 8, 98, 362, 128);
    lstFoundFiles->setToolTip(QStringLiteral("Alla mappar"));
    // Several found folders can be selected at once, with Shift and Ctrl.
    lstFoundFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    chksubmapp = checkBox(p, "chksubmapp", QStringLiteral("Inkludera undermappar"), 8, 230, 190);
    // Subfolders are included by default.
    chksubmapp->setChecked(true);
    label(p, QStringLiteral("Antal mappar:"), 210, 232, 96);
    lblCount = make<QLabel>(p, "lblCount");
    lblCount->setGeometry(308, 232, 70, 16);
    label(p, QStringLiteral("Totalt:"), 210, 250, 96);
    lblCount2 = make<QLabel>(p, "lblCount2");
    lblCount2->setGeometry(308, 250, 70, 16);
    cmdexmappar = make<QPushButton>(p, "cmdexmappar");
    // The button caption carries the number of excluded folders, starting at 0.
    cmdexmappar->setText(QStringLiteral("Exkludera mappar... (0 mappar)"));
    cmdexmappar->setGeometry(8, 254, 196, 26);
    Label13 = make<QLabel>(p, "Label13");
    Label13->setText(
        QStringLiteral("Klicka på plusknappen för att lägga till mappar. Du kan även dra & släppa en "
                       "mapp från filhanteraren i mapplistan."));
    Label13->setWordWrap(true);
    // Three lines in the usual font: they start at the top and end above the page's edge.
    Label13->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label13->setGeometry(8, 284, 284, 44);
    cmdexit = make<QPushButton>(p, "cmdexit");
    cmdexit->setText(QStringLiteral("&Avbryt"));
    cmdexit->setToolTip(QStringLiteral("Avbryt inladdningen av mappar"));
    cmdexit->setGeometry(296, 292, 78, 26);
    // The loading cancel button starts hidden and disabled.
    cmdexit->setEnabled(false);
    cmdexit->hide();
    // Folder browsing starts in the process's current directory, with the root as the drive.
    // Form_Load copies dirList into lblmapp.
    dirList = QDir::currentPath();
    drvList = QStringLiteral("/");
}

// Builds the Filter page (Frame4): three pattern lists with add, remove and help controls, and a
// size limit in MB.
void frmaddmapp::createFilterPage() {
    QFrame* p = Frame4;
    listexpattern = listBox(p, "listexpattern", 8, 22, 300, 62);
    label(p, QStringLiteral("Kopiera inte filer av denna filtyp:"), 8, 4, 300)->setBuddy(listexpattern);
    cmdexpatternplus =
        pictureButton(p, "cmdexpatternplus", platform::Picture::New, QStringLiteral("Lägg till..."), 314, 22);
    cmdexpatternminus =
        pictureButton(p, "cmdexpatternminus", platform::Picture::Remove, QStringLiteral("Ta bort"), 314, 50);
    helpIcon(p, 1, QStringLiteral("Kopiera inte filer av denna filtyp"), 346, 54);
    listexfiler = listBox(p, "listexfiler", 8, 110, 300, 62);
    label(p, QStringLiteral("Kopiera inte filer med dessa namn:"), 8, 92, 300)->setBuddy(listexfiler);
    cmdexfilerplus =
        pictureButton(p, "cmdexfilerplus", platform::Picture::New, QStringLiteral("Lägg till..."), 314, 110);
    cmdexfilerminus =
        pictureButton(p, "cmdexfilerminus", platform::Picture::Remove, QStringLiteral("Ta bort"), 314, 138);
    helpIcon(p, 2, QStringLiteral("Kopiera inte filer med dessa namn"), 346, 142);
    listmappfilter = listBox(p, "listmappfilter", 8, 198, 300, 62);
    label(p, QStringLiteral("Kopiera inte mappar med namn som innehåller texten:"), 8, 180, 370)
        ->setBuddy(listmappfilter);
    cmdmappfilterplus = pictureButton(p, "cmdmappfilterplus", platform::Picture::New,
                                      QStringLiteral("Lägg till..."), 314, 198);
    cmdmappfilterminus = pictureButton(p, "cmdmappfilterminus", platform::Picture::Remove,
                                       QStringLiteral("Ta bort"), 314, 226);
    helpIcon(p, 7, QStringLiteral("Kopiera inte mappar med namn som innehåller texten"), 346, 230);
    // The size limit is plain text; this page puts no check on what is typed.
    txtexmb = textBox(p, "txtexmb", 180, 272, 70);
    label(p, QStringLiteral("Kopiera inte filer större än:"), 8, 276, 170)->setBuddy(txtexmb);
    label(p, QStringLiteral("MB"), 256, 276, 30);
}

// Builds the Start/stopp page (Frame5): programs or windows to close before a backup and programs
// or files to start after it, each list with its own test button.
void frmaddmapp::createStartStopPage() {
    QFrame* p = Frame5;
    liststartstopp_stopp = listBox(p, "liststartstopp_stopp", 8, 22, 300, 96);
    label(p, QStringLiteral("Före backup: Stäng program eller fönster:"), 8, 4, 300)
        ->setBuddy(liststartstopp_stopp);
    cmdstartstopp_stopp = pictureButton(p, "cmdstartstopp_stopp", platform::Picture::New,
                                        QStringLiteral("Lägg till..."), 314, 22);
    cmdstartstopp_stopp_minus = pictureButton(p, "cmdstartstopp_stopp_minus", platform::Picture::Remove,
                                              QStringLiteral("Ta bort"), 314, 50);
    helpIcon(p, 8, QStringLiteral("Före backup: Stäng program eller fönster"), 346, 54);
    cmdstartstopp_teststopp = make<QPushButton>(p, "cmdstartstopp_teststopp");
    cmdstartstopp_teststopp->setText(QStringLiteral("Testa avslut av markerad rubrik/fil"));
    cmdstartstopp_teststopp->setGeometry(8, 122, 300, 26);
    liststartstopp_start = listBox(p, "liststartstopp_start", 8, 182, 300, 96);
    label(p, QStringLiteral("Efter backup: Starta följande program eller fil:"), 8, 164, 300)
        ->setBuddy(liststartstopp_start);
    cmdstartstopp_start = pictureButton(p, "cmdstartstopp_start", platform::Picture::New,
                                        QStringLiteral("Lägg till..."), 314, 182);
    cmdstartstopp_start_minus = pictureButton(p, "cmdstartstopp_start_minus", platform::Picture::Remove,
                                              QStringLiteral("Ta bort"), 314, 210);
    helpIcon(p, 9, QStringLiteral("Efter backup: Starta följande program eller fil"), 346, 214);
    cmdstartstopp_teststart = make<QPushButton>(p, "cmdstartstopp_teststart");
    cmdstartstopp_teststart->setText(QStringLiteral("Testa start av markerad fil"));
    cmdstartstopp_teststart->setGeometry(8, 282, 300, 26);
}

// Builds the Versions- hantering page (Frame6). The settings sit in their own frame, which starts
// hidden, while the enable check box and the notice text stay on the page itself.
void frmaddmapp::createVersionPage() {
    QFrame* p = Frame6;
    chkversionshantering =
        checkBox(p, "chkversionshantering", QStringLiteral("Aktivera versionshantering"), 8, 6);
    Frameversionshantering = make<QFrame>(p, "Frameversionshantering");
    Frameversionshantering->setGeometry(0, 30, kPageWidth, 184);
    Frameversionshantering->hide();
    QFrame* f = Frameversionshantering;
    // Children of the hidden frame are hidden with it, which also keeps them out of
    // focusFirstField's search.
    listversionpattern = listBox(f, "listversionpattern", 8, 18, 300, 56);
    label(f, QStringLiteral("Spara bara filer av denna filtyp:"), 8, 0, 300)->setBuddy(listversionpattern);
    cmdversionpatternplus = pictureButton(f, "cmdversionpatternplus", platform::Picture::New,
                                          QStringLiteral("Lägg till..."), 314, 18);
    cmdversionpatternminus = pictureButton(f, "cmdversionpatternminus", platform::Picture::Remove,
                                           QStringLiteral("Ta bort"), 314, 46);
    helpIcon(f, 10, QStringLiteral("Spara bara filer av denna filtyp"), 346, 50);
    txtversion_mb = textBox(f, "txtversion_mb", 200, 80, 70);
    label(f, QStringLiteral("Spara inte filer större än:"), 8, 84, 190)->setBuddy(txtversion_mb);
    label(f, QStringLiteral("MB"), 276, 84, 30);
    txtversionmax = textBox(f, "txtversionmax", 200, 108, 70);
    label(f, QStringLiteral("Antal filversioner att spara:"), 8, 112, 190)->setBuddy(txtversionmax);
    // A new job keeps ten file versions unless the user changes it.
    txtversionmax->setText(QStringLiteral("10"));
    txtversionmapp = textBox(f, "txtversionmapp", 8, 156, 330);
    label(f, QStringLiteral("Välj var du vill spara filerna:"), 8, 138, 300)->setBuddy(txtversionmapp);
    cmdversionmapp = pictureButton(f, "cmdversionmapp", platform::Picture::Folder,
                                   QStringLiteral("Välj mapp för versionshantering"), 344, 155);
    // The notice is a child of the page, not of the hidden frame, so it shows whether the settings
    // are shown or not. Its text is set in Form_Load.
    lblversioninfo = make<QLabel>(p, "lblversioninfo");
    lblversioninfo->setWordWrap(true);
    lblversioninfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblversioninfo->setGeometry(8, 218, 370, 106);
}

// Builds the Lagringsplats page (Frame7): the backup folder field and its picker, and the choice
// of path type.
void frmaddmapp::createStoragePage() {
    QFrame* p = Frame7;
    QLabel* backupLabel = label(p, QStringLiteral("Lagringsplats: (där din backup sparas)"), 8, 8, 300);
    txtbackupmapp = make<QComboBox>(p, "txtbackupmapp");
    backupLabel->setBuddy(txtbackupmapp);
    txtbackupmapp->setEditable(true);
    txtbackupmapp->setInsertPolicy(QComboBox::NoInsert);
    txtbackupmapp->setGeometry(8, 26, 362, 24);
    cmdväljmapp = make<QPushButton>(p, "cmdväljmapp");
    cmdväljmapp->setText(QStringLiteral("Välj backupmapp"));
    cmdväljmapp->setIcon(platform::icon(platform::Picture::Folder));
    cmdväljmapp->setGeometry(8, 56, 160, 26);
    label(p, QStringLiteral("Typ av backupsökväg:"), 8, 104, 150);
    helpIcon(p, 4, QStringLiteral("Typ av backupsökväg"), 160, 103);
    optsökvägtyp[0] = make<QRadioButton>(p, "optsökvägtyp0");
    optsökvägtyp[0]->setText(QStringLiteral("Relativ (utökad)"));
    optsökvägtyp[0]->setGeometry(8, 124, 250, 20);
    optsökvägtyp[1] = make<QRadioButton>(p, "optsökvägtyp1");
    optsökvägtyp[1]->setText(QStringLiteral("Absolut"));
    optsökvägtyp[1]->setGeometry(8, 146, 250, 20);
    // Relative is the default. It is set before the toggled connection exists, so no handler runs
    // for it.
    optsökvägtyp[0]->setChecked(true);
    chkabsolutsökväg_huvudmapp =
        checkBox(p, "chkabsolutsökväg_huvudmapp", QStringLiteral("Skapa huvudmappen"), 28, 168, 250);
    // Starts disabled while Relative is chosen.
    chkabsolutsökväg_huvudmapp->setEnabled(false);
}

// Finishes the window after its controls exist: the icon, the fixed size, the centred notice
// panel, pointer cursors, the first page, help pictures and the version notice.
void frmaddmapp::Form_Load() {
    // Takes the main window's icon when the main window has a widget, and the backup picture
    // otherwise.
    if (QWidget* m = program().mainWindow().widget())
        setWindowIcon(m->windowIcon());
    else
        setWindowIcon(platform::icon(platform::Picture::Backup));
    // The width is in twips through geometry::tw and the height in pixels; the user cannot resize
    // the window.
    setFixedSize(geometry::tw(kWindowWidthTwips), kWindowHeight);
    // Centres the 280×100 panel using the size just fixed. For example, with a window height of
    // 420 the panel's top is (420 − 100) / 2 = 160.
    picstänginfo->move((width() - picstänginfo->width()) / 2, (height() - picstänginfo->height()) / 2);

    // From here on a failing step is skipped; none of these can fail here.
    for (int i = 0; i < 6; ++i)
        for (QWidget* w : {static_cast<QWidget*>(flik[i]), static_cast<QWidget*>(imgflik[i]),
                           static_cast<QWidget*>(lblflik[i])})
            w->setCursor(Qt::PointingHandCursor);
    // Moves each page to the same left and top as pageRect in createControls.
    for (QFrame* f : {Frame2, Frame3, Frame4, Frame5, Frame6, Frame7})
        f->move(geometry::tw(kPageLeftTwips), kPageTop);
    lblhjälp->setCursor(Qt::PointingHandCursor);
    // The Alternativ page is shown first, with its tab framed.
    visa_flik(0);
    const QPixmap helpPicture = platform::picture(platform::Picture::About, 18);
    // Numbers 1 to 11 all exist after the page builders, so each icon gets the 18-pixel picture
    // and a pointer cursor.
    for (int n = 1; n <= 11; ++n) {
        help[n]->setPixmap(helpPicture);
        help[n]->setCursor(Qt::PointingHandCursor);
    }
    // Starts the folder label at the directory set while the folder page was built.
    lblmapp = dirList;
    öppna_listval();
    open_windowsize();
    lblversioninfo->setText(
        QStringLiteral("Med versionshantering kommer varje ändrad fil sparas undan innan den skrivs över i "
                       "backupmappen. På så sätt kan du spara flera ändringar bakåt i tiden.") +
        kCrLf +
        QStringLiteral(
            "Eftersom detta i praktiken kan komma att ta flera gånger så stor plats som din vanliga "
            "backup, bör du bara välja ut de filer du är intresserad av."));
}

// The window always opens at its start-up position and size.
void frmaddmapp::open_windowsize() {}

// Maps a tab index to its page: 0 Alternativ (Frame3), 1 Källmappar (Frame2), 2 Filter (Frame4), 3
// Start/stopp (Frame5), 4 Versions- hantering (Frame6), 5 Lagringsplats (Frame7). The frame
// numbers don't follow the indexes, and any other index gives null.
QFrame* frmaddmapp::page(int index) const {
    switch (index) {
    case 0:
        return Frame3;
    case 1:
        return Frame2;
    case 2:
        return Frame4;
    case 3:
        return Frame5;
    case 4:
        return Frame6;
    case 5:
        return Frame7;
    default:
        return nullptr;
    }
}

// Returns the page drawn on top. Qt keeps a widget's children in stacking order, with a raised
// widget moved to the end, so the last page met in children() is the front one. The result is null
// if none of the six is a child.
QFrame* frmaddmapp::frontPage() const {
    QFrame* front = nullptr;
    for (QObject* o : children())
        for (QFrame* f : {Frame2, Frame3, Frame4, Frame5, Frame6, Frame7})
            if (o == f)
                front = f;
    return front;
}

// Shows the page for a tab index from 0 to 5 and frames that tab alone; any other index changes
// nothing. The index is kept in selectedTab_.
void frmaddmapp::visa_flik(int index) {
    if (index < 0 || index > 5)
        return;
    // Every tab loses its box first, so exactly one tab is framed afterwards.
    for (QFrame* f : flik)
        f->setFrameStyle(QFrame::NoFrame);
    flik[index]->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The other pages are hidden as well as covered, so an accessibility client sees one page.
    platform::showOnePage(page(index),
                          std::array<QFrame*, 6>{Frame2, Frame3, Frame4, Frame5, Frame6, Frame7});
    selectedTab_ = index;
}

void frmaddmapp::flik_Click(int index) {
    visa_flik(index);
}
void frmaddmapp::imgflik_Click(int index) {
    visa_flik(index);
}

// Returns the explanation for help icon n from 1 to 11; any other number gives an empty string.
// Most short texts end with a CR LF of their own.
QString frmaddmapp::helpText(int n) {
    switch (n) {
    case 1:
        return QStringLiteral(
                   "Här skriver du in vilka filtyper som inte ska kopieras för detta jobb. \"*.jpg\" "
                   "betyder alla jpg-filer, osv.") +
               kCrLf;
    case 2:
        return QStringLiteral("Här skriver du in vilka filnamn som inte ska kopieras för detta jobb, tex "
                              "\"Thumbs.db\"") +
               kCrLf;
    case 3:
        return QStringLiteral("Välj detta alternativ om du aldrig vill att jobbet ska få speglas.") + kCrLf +
               QStringLiteral(
                   "Om du sedan väljer att spegla en körning kommer detta jobbet exkluderas speglingen.") +
               kCrLf + kCrLf +
               QStringLiteral(
                   "(Spegling innebär att backupkopian blir identisk källan, dvs raderade filer kommer "
                   "raderas från backupen)");
    case 4: {
        const QStringList lines = {
            QStringLiteral("- Relativ sökväg bygger mappstrukturen i backupmappen som den ser ut på källan."),
            QStringLiteral(
                "- Absolut sökväg kopierar filer och mappar direkt från källan till backupmappen."),
            QString(),
            QStringLiteral("Exempel:"),
            QStringLiteral("  Källa: /home/anna/Bilder 2007/"),
            QStringLiteral("  Vald backupmapp: /media/usb/Backup/"),
            QStringLiteral("Med relativ sökväg sparas din backup till"),
            QStringLiteral(" /media/usb/Backup/home/anna/Bilder 2007/"),
            QStringLiteral("Med absolut sökväg sparas filer och mappar direkt till"),
            QStringLiteral(" /media/usb/Backup/"),
            QString(),
            QStringLiteral(
                "Vill du att även själva huvudmappen ska komma med i backupen (dvs 'Bilder 2007' i detta "
                "fall, vilket ger sökvägen /media/usb/Backup/Bilder 2007/), väljer du alternativet Skapa "
                "huvudmappen."),
            QString(),
            QStringLiteral("Läs mer om detta i hjälpfilen."),
        };
        // The lines are joined with CR LF, so the empty entries become blank lines between the
        // parts.
        return lines.join(kCrLf);
    }
    case 5:
        return QStringLiteral(
                   "Här skriver du in vilka filtyper som ska ingå för detta jobb. \"*.*\" betyder alla "
                   "filer, \"*.jpg\" betyder alla jpg-filer, osv.") +
               kCrLf;
    case 6:
        return QStringLiteral(
                   "Om du lagt till en huvudmapp som du vet kan få flera (eller färre, eller omdöpta) "
                   "undermappar kan du kryssa i \"Känn av ändringar i mappstrukturen\" för detta jobb, "
                   "så att programmet hittar de nya undermapparna (eller tar bort de som inte längre "
                   "finns) automatiskt.") +
               kCrLf +
               QStringLiteral(
                   "Programmet gör då en ny inläsning av mappstrukturen varje gång du kör denna backup.") +
               kCrLf +
               QStringLiteral(
                   "Detta alternativ kan inte väljas om du vill lägga till mappar utan att inkludera "
                   "dess undermappar.");
    case 7:
        return QStringLiteral(
                   "Här skriver du in vilka namn i mappar/sökvägar som inte ska kopieras för detta "
                   "jobb, tex \"Temp\"") +
               kCrLf;
    case 8:
        return QStringLiteral(
                   "Här skriver du in filnamnet på det program du vill stänga av innan det här jobbet "
                   "körs, tex \"thunderbird\".") +
               kCrLf + kCrLf +
               QStringLiteral(
                   "Du kan också ange fönstertiteln på de program eller fönster du vill stänga ner, tex "
                   "\"Local Folders - Thunderbird\".");
    case 9:
        return QStringLiteral("Här väljer du vilka program eller filer du vill ska starta efter att det här "
                              "jobbet körts.") +
               kCrLf;
    case 10:
        return QStringLiteral(
                   "Här skriver du in vilka filtyper som ska ingå för versionshanteringen. \"jpg\" "
                   "betyder alla jpg-filer, t.ex. Använd inte punkt eller stjärna, utan bara "
                   "filtypen.") +
               kCrLf + kCrLf + QStringLiteral("Vill du få med alla filer behöver du inte fylla i någonting.");
    case 11:
        return QStringLiteral(
                   "Om du vill slippa felmeddelanden i loggen om enheten du kopierar från/till saknas, "
                   "kan du välja detta alternativ.") +
               kCrLf +
               QStringLiteral("Kan vara bra om du t.ex har en USB-enhet som du inte alltid har ansluten.");
    default:
        return {};
    }
}

// Passes the icon's explanation to Module1::logga_meddelande with the same leading arguments the
// rename uses when it turns down a name. An unknown number passes an empty text.
void frmaddmapp::help_Click(int n) {
    Module1::logga_meddelande(0, -1, helpText(n), QString());
}

// The Hjälp link opens the program's help through Module1.
void frmaddmapp::lblhjälp_Click() {
    Module1::öppna_hjälp();
}

// Avbryt does nothing while a save or a folder scan is running. Otherwise, after a completed
// rename (cmdbytnamn_Tag "1", set by cmdbytnamn_Click), it asks the main window to reload before
// the window goes.
void frmaddmapp::cmdstäng_Click() {
    if (saving_ || folderScanBusy())
        return;
    if (cmdbytnamn_Tag == QLatin1String("1")) {
        // The rename already changed the job files: the main window must show the new name.
        cmdbytnamn_Tag = QStringLiteral("0");
        program().mainWindow().requestReload();
    }
    unloadWindow();
}

// Writes the window's geometry once; later calls return at once. A minimized or maximized window
// leaves the file untouched, so the saved size stays the normal one.
void frmaddmapp::Form_Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        return;
    try {
        // The geometry goes in twips to the file for "nyinställning".
        geometry::writeGeometry(geometry::geometryFile(QStringLiteral("nyinställning")),
                                geometry::windowTwips(this));
    } catch (...) {
        // A read-only program folder leaves the old file or none.
    }
}

// Saves the geometry, then removes the window. It goes through the program's registry when it is
// the registered editor, and is otherwise hidden and deleted later.
void frmaddmapp::unloadWindow() {
    Form_Unload();
    // The registry is asked to unload only when the window it holds is this one.
    if (program().loaded<frmaddmapp>() == this) {
        program().unload<frmaddmapp>();
    } else {
        hide();
        deleteLater();
    }
    // Deleted only when the event loop is next at its top, which a backup run's structure refresh
    // reaches after the run's end: the job's folders, which may be many thousands, go now.
    lstFoundFiles->clear();
}

// The title bar's close button is refused under the same conditions as Avbryt, and otherwise
// unloads the window the same way.
void frmaddmapp::closeEvent(QCloseEvent* e) {
    // A running save or folder scan still works on the window.
    if (saving_ || folderScanBusy()) {
        // Ignoring the event keeps the window open.
        e->ignore();
        return;
    }
    e->accept();
    unloadWindow();
}

// Folder picker: root and flags are ignored, and only the title and the start folder reach the
// dialog.
QString frmaddmapp::bläddra_efter_mapp(int root, int flags, const QString& title,
                                       const QString& startFolder) {
    Q_UNUSED(root);
    Q_UNUSED(flags);
    return program().dialogs.pickFolder(title, startFolder);
}

// Makes a widget accept drops and routes them to handler as local paths. The drop lands on the
// part that takes the mouse, an editable combo's line edit or a scroll area's viewport, so the
// filter and handler are set there. Each target holds one handler, and a later call replaces it.
void frmaddmapp::acceptDrops(QWidget* w, std::function<void(const QStringList&)> handler) {
    QWidget* target = w;
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
        target = combo->lineEdit();
    else if (auto* view = qobject_cast<QAbstractScrollArea*>(w))
        target = view->viewport();
    w->setAcceptDrops(true);
    target->setAcceptDrops(true);
    target->installEventFilter(this);
    dropHandlers_[target] = std::move(handler);
}

// Handles drag and drop only for targets registered by acceptDrops; every other event and object
// goes on to the default filter.
bool frmaddmapp::eventFilter(QObject* watched, QEvent* e) {
    auto drop = dropHandlers_.find(watched);
    if (drop != dropHandlers_.end()) {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            auto* d = static_cast<QDragMoveEvent*>(e);
            // A drag carrying no URLs is not accepted here and falls through to the default
            // filter.
            if (d->mimeData()->hasUrls()) {
                d->acceptProposedAction();
                return true;
            }
        } else if (e->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(e);
            QStringList paths;
            // Only local files become paths; other URLs are left out. The drop is accepted and the
            // handler called even when no path remains, with an empty list.
            for (const QUrl& u : d->mimeData()->urls())
                if (u.isLocalFile())
                    paths << u.toLocalFile();
            d->acceptProposedAction();
            drop->second(paths);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}
