/*
 * Shows the program settings window: a list on the left picks which one of seven stacked group
 * boxes is visible, and each check box in them is bound to one bool of ProgramSettings through a
 * member pointer, so a toggle writes the in-memory setting at once. Nothing reaches disk until
 * spara_setup writes the two ini files, which happens on "&Stäng", on closing the window and on
 * the menu's automatic-update entry. The window also owns the pop-up menus that the main window
 * connects to its own commands and shows, so the menus must exist before loadAndConnect reads
 * them. The window is never destroyed by closing; it is only hidden.
 */
#include "mainwindow/settings_window.h"

#include "core/module1.h"
#include "core/program.h"
#include "core/window_geometry.h"
#include "mainwindow/main_window.h"
#include "platform/accessibility.h"
#include "platform/click_label.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/icons.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "platform/vb.h"
#include "platform/widgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#if __has_include("platform/autostart.h")
#include "platform/autostart.h"
// Defined only when the autostart header is found, and it gates all autostart handling in
// loadAndConnect; without it the box still edits its setting but touches no autostart entry.
#define TAMREL_HAS_AUTOSTART 1
#endif

namespace {

using geometry::tw;
} // namespace

frmsetup::frmsetup() {
    setObjectName(QStringLiteral("frmsetup"));
    setWindowTitle(QStringLiteral("Alternativ"));
    // The size is fixed because every child below is placed at an absolute position inside it.
    setFixedSize(tw(9600), tw(6000));

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(tw(120), tw(120), tw(2000), tw(5000));
    List1->setAccessibleName(QStringLiteral("Inställningar"));

    // All eight frames get the same rectangle from frame(), and List1_Click shows one of them.
    // Frame2 is hidden and left out of sections(), so no list row ever shows it, but its boxes are
    // still bound to their settings.
    Frame1 = frame("Frame1", QStringLiteral("Uppstart"));
    framelooks = frame("framelooks", QStringLiteral("Utseende"));
    framepapperskorg = frame("framepapperskorg", QStringLiteral("Papperskorgen"));
    framespegling = frame("framespegling", QStringLiteral("Spegling"));
    frameschema = frame("frameschema", QStringLiteral("Schemakörning"));
    frameavancerat = frame("frameavancerat", QStringLiteral("Avancerat"));
    frameexport = frame("frameexport", QStringLiteral("Exportera"));
    Frame2 = frame("Frame2", QStringLiteral("Ljud"));
    Frame2->hide();

    // The order they are made in is Tab's: each page's controls, then the buttons below them.
    createStartupPage();
    createLookPages();
    createAdvancedPage();
    createExportPage();
    // The cast holds because frame() puts a QVBoxLayout on every group box. The stretch must come
    // after each page's widgets so that it stays last and pushes them to the top.
    for (QGroupBox* f : sections())
        static_cast<QVBoxLayout*>(f->layout())->addStretch();
    createButtons();

    // Must precede loadAndConnect, which reads and connects mnuuppdateraauto.
    createMenus();
    loadAndConnect();
}

void frmsetup::createStartupPage() {
    // box() reads the setting when the box is created, so the settings must already be loaded when
    // this window is built. Changes made to the settings elsewhere afterwards are not shown in the
    // box.
    chkuppdateraauto = box(Frame1, "chkuppdateraauto", QStringLiteral("Sök programuppdateringar automatiskt"),
                           &ProgramSettings::chkuppdateraauto);
    chkstartaminimerad = box(Frame1, "chkstartaminimerad", QStringLiteral("Starta minimerad"),
                             &ProgramSettings::chkstartaminimerad);
    chkstartaaktiverad = box(Frame1, "chkstartaaktiverad", QStringLiteral("Starta aktiverad"),
                             &ProgramSettings::chkstartaaktiverad,
                             QStringLiteral("Detta aktiverar schemaläggningen direkt vid programstart."));
    chkstartamedwindows = box(Frame1, "chkstartamedwindows", QStringLiteral("Starta när du loggar in"),
                              &ProgramSettings::chkstartamedwindows);
    // Connected in loadAndConnect to cmdsökuppdatering_Click, which fires the menu's update entry.
    cmdsökuppdatering = new QPushButton(QStringLiteral("Sök nu"), Frame1);
    cmdsökuppdatering->setObjectName(QStringLiteral("cmdsökuppdatering"));
    Frame1->layout()->addWidget(cmdsökuppdatering);

    chkljud1 = box(Frame2, "chkljud1", QStringLiteral("Spela upp ljud när kopiering är klar"),
                   &ProgramSettings::chkljud1);
    chkljud2 = box(Frame2, "chkljud2", QStringLiteral("Spela upp ljud när fel uppstår under kopiering"),
                   &ProgramSettings::chkljud2);
}

// Looks, the recycle bin, mirroring and scheduled runs: boxes only.
void frmsetup::createLookPages() {
    // Besides the binding made in box(), loadAndConnect connects this box's toggled signal to
    // chkjobbarkiv_Click. Qt calls slots in connection order, so the setting is already written
    // when that handler runs.
    chkjobbarkiv =
        box(framelooks, "chkjobbarkiv", QStringLiteral("Aktivera ytterligare tre jobbgrupper"),
            &ProgramSettings::chkjobbarkiv,
            QStringLiteral("Kan vara användbart om ni är flera i familjen, eller om du vill hålla isär vissa "
                           "jobb av annan anledning."));
    chksnabbstart =
        box(framelooks, "chksnabbstart", QStringLiteral("Starta med snabbstartsväljaren"),
            &ProgramSettings::chksnabbstart,
            QStringLiteral("Snabbstartsväljaren är ett välkomstfönster med de enklaste funktionerna där du "
                           "snabbt kan välja vad du vill göra."));

    chkpapperskorg_ersatta =
        box(framepapperskorg, "chkpapperskorg_ersatta",
            QStringLiteral("Vid backup, skicka överskrivna (äldre) filer till papperskorgen"),
            &ProgramSettings::chkpapperskorg_ersatta);
    chkpapperskorg_synk =
        box(framepapperskorg, "chkpapperskorg_synk",
            QStringLiteral("Vid spegling, skicka raderade filer och mappar till papperskorgen"),
            &ProgramSettings::chkpapperskorg_synk);

    chkvarnasync = box(
        framespegling, "chkvarnasync", QStringLiteral("Stäng av varning för spegling"),
        &ProgramSettings::chkvarnasync,
        QStringLiteral("Programmet varnar om du väljer att spegla din backup utan att simulera speglingen."));
    chktillåtschemasync =
        box(framespegling, "chktillåtschemasync", QStringLiteral("Tillåt att schemalägga med spegling"),
            &ProgramSettings::chktillåtschemasync);

    chkschemapåminnelse = box(frameschema, "chkschemapåminnelse",
                              QStringLiteral("Visa påminnelse-popup 15 minuter före backup"),
                              &ProgramSettings::chkschemapåminnelse,
                              QStringLiteral("Visar ett påminnelsefönster 15 minuter före backupkörning."));
    chkschemapopupfel =
        box(frameschema, "chkschemapopupfel", QStringLiteral("Visa popup efter körning som innehåller fel"),
            &ProgramSettings::chkschemapopupfel,
            QStringLiteral("Visar ett fönster med information om att fel inträffat under backupkörningen."));
    chkschemapopupok =
        box(frameschema, "chkschemapopupok", QStringLiteral("Visa popup efter lyckad körning"),
            &ProgramSettings::chkschemapopupok,
            QStringLiteral("Visar ett fönster med information om att backupkörningen lyckades utan fel. "
                           "Detta fönster visas endast om Tamrel Backup är minimerat i systemfältet."));
}

void frmsetup::createAdvancedPage() {
    chkfilstorlek =
        box(frameavancerat, "chkfilstorlek", QStringLiteral("Jämför filstorlek efter kopiering"),
            &ProgramSettings::chkfilstorlek,
            QStringLiteral("Om någon fil får fel storlek efter kopiering rapporteras detta i loggen. Detta "
                           "kan göra att processen tar något längre tid."));
    chkfilstorlek2 = box(
        frameavancerat, "chkfilstorlek2", QStringLiteral("Jämför även filstorlek på aktuella filer"),
        &ProgramSettings::chkfilstorlek2,
        QStringLiteral("Även om befintlig kopia har samma datum, kontrolleras filstorleken mot originalet."));
    chkignorerafel = box(
        frameavancerat, "chkignorerafel", QStringLiteral("Ignorera fel och meddelanden under backupkörning"),
        &ProgramSettings::chkignorerafel, QStringLiteral("Fel rapporteras då bara i loggen."));
    chkdöljfilterilogg = box(frameavancerat, "chkdöljfilterilogg",
                             QStringLiteral("Visa inte filtrerade mappar och filer i loggen"),
                             &ProgramSettings::chkdöljfilterilogg);
    chkvisafilecopy =
        box(frameavancerat, "chkvisafilecopy",
            QStringLiteral("Visa kopieringsdialogruta för filer större än 50 MB"),
            &ProgramSettings::chkvisafilecopy,
            QStringLiteral("Ger möjlighet till att avbryta mitt i kopieringen av stora filer. Dialogrutan "
                           "visas bara om backupfönstret visas."));
    chkaldrigapi = box(frameavancerat, "chkaldrigapi",
                       QStringLiteral("Försök aldrig en andra gång när en fil inte kan kopieras"),
                       &ProgramSettings::chkaldrigapi);
    // The doubled ampersand shows one literal ampersand instead of making a mnemonic.
    cmdsökersätt = new QPushButton(QStringLiteral("Sök && ersätt..."), frameavancerat);
    cmdsökersätt->setObjectName(QStringLiteral("cmdsökersätt"));
    frameavancerat->layout()->addWidget(cmdsökersätt);
}

void frmsetup::createExportPage() {
    auto* exportLabel = new QLabel(QStringLiteral("Mapp att exportera till:"), frameexport);
    frameexport->layout()->addWidget(exportLabel);
    txtexportmapp = new QLineEdit(frameexport);
    txtexportmapp->setObjectName(QStringLiteral("txtexportmapp"));
    // The buddy ties the label to the edit, so the label's focus and accessibility go to the
    // field.
    exportLabel->setBuddy(txtexportmapp);
    frameexport->layout()->addWidget(txtexportmapp);
    cmdexport = new QPushButton(QStringLiteral("Exportera"), frameexport);
    cmdexport->setObjectName(QStringLiteral("cmdexport"));
    frameexport->layout()->addWidget(cmdexport);
}

void frmsetup::createButtons() {
    cmdok = new QPushButton(QStringLiteral("&Stäng"), this);
    cmdok->setObjectName(QStringLiteral("cmdok"));
    // Placed below the frames' shared rectangle, in the window's bottom right.
    cmdok->setGeometry(tw(8040), tw(5400), tw(1400), tw(420));
    auto* help = new platform::ClickLabel(QStringLiteral("Hjälp"), this);
    lblhjälp = help;
    lblhjälp->setObjectName(QStringLiteral("lblhjälp"));
    lblhjälp->setGeometry(tw(120), tw(5460), tw(800), tw(300));
    lblhjälp->setCursor(Qt::PointingHandCursor);
    lblhjälp->setStyleSheet(QStringLiteral("color: rgb(0,0,192); text-decoration: underline;"));
    help->onClick = [this] { lblhjälp_Click(); };
    // Escape does what "&Stäng" does: save and hide.
    platform::setCancelButton(cmdok, true);
}

// After createMenus: the menu's entry takes its box's value here.
void frmsetup::loadAndConnect() {
    // Load steps: sections, export folder, frame places, window icon, the autostart box.
    for (const char* s :
         {"Uppstart", "Utseende", "Papperskorgen", "Spegling", "Schemakörning", "Avancerat", "Exportera"})
        List1->addItem(QString::fromUtf8(s));
    // The connection is made before setCurrentRow(0). Moving from no row to row 0 emits
    // currentRowChanged, so List1_Click runs and leaves only the first page visible.
    QObject::connect(List1, &QListWidget::currentRowChanged, this, [this] { List1_Click(); });
    List1->setCurrentRow(0);
    // The export folder starts as "Export" under the program's path and is not read from the
    // settings.
    txtexportmapp->setText(program().path(QStringLiteral("Export")));
    setWindowIcon(platform::icon(platform::Picture::Backup));

    QObject::connect(cmdok, &QPushButton::clicked, this, [this] { cmdok_Click(); });
    QObject::connect(cmdsökuppdatering, &QPushButton::clicked, this, [this] { cmdsökuppdatering_Click(); });
    QObject::connect(cmdsökersätt, &QPushButton::clicked, this, [this] { cmdsökersätt_Click(); });
    QObject::connect(chkjobbarkiv, &QCheckBox::toggled, this, [this] { chkjobbarkiv_Click(); });
    // The menu entry shows the setting of the same caption and changes it like the box, saved at once
    // since no "&Stäng" follows a menu choice.
    mnuuppdateraauto->setChecked(chkuppdateraauto->isChecked());
    QObject::connect(chkuppdateraauto, &QCheckBox::toggled, mnuuppdateraauto, &QAction::setChecked);
    QObject::connect(mnuuppdateraauto, &QAction::triggered, this,
                     [this](bool on) { mnuuppdateraauto_Click(on); });
#ifdef TAMREL_HAS_AUTOSTART
    // The box follows the real autostart state, but only towards checked. Checking it also runs
    // box()'s binding, so the setting becomes true. The toggled handler below is connected
    // afterwards, so this initial check does not call setAutostart.
    if (platform::isAutostartEnabled())
        chkstartamedwindows->setChecked(true);
    QObject::connect(chkstartamedwindows, &QCheckBox::toggled, this, [](bool on) {
        // Applies the box to the autostart entry; the log line only when that took effect.
        const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        const QString shown = program().path(exe);
        // If the entry already matches the box, it returns without writing or logging. After
        // setAutostart the state is read again, so a change that did not take effect is silently
        // dropped.
        if (on == platform::isAutostartEnabled())
            return;
        platform::setAutostart(on);
        if (platform::isAutostartEnabled() != on)
            return;
        program().form<frmmain>()->appendSystemLog(
            on ? QStringLiteral("Lade till ") + shown + QStringLiteral(" i Autostart vid inloggning.")
               : QStringLiteral("Tog bort ") + shown + QStringLiteral(" från Autostart vid inloggning."));
    });
#endif
}

// Builds one section page: a group box with a vertical layout at the shared page rectangle. The
// caller adds the widgets and the trailing stretch.
QGroupBox* frmsetup::frame(const char* name, const QString& caption) {
    auto* f = new QGroupBox(caption, this);
    f->setObjectName(QString::fromUtf8(name));
    f->setGeometry(tw(2280), tw(120), tw(7200), tw(5100));
    f->setAutoFillBackground(true); // the frame on top hides the ones below
    new QVBoxLayout(f);
    return f;
}

// Binds a check box to the bool member that value points to in program().settings(), and edits
// only the in-memory settings; spara_setup writes them to disk. An empty explanation adds no
// label. Otherwise a word-wrapped, indented label named after the box with "_förklaring" appended
// goes below it.
QCheckBox* frmsetup::box(QGroupBox* frame, const char* name, const QString& caption,
                         bool ProgramSettings::*value, const QString& explanation) {
    auto* b = new QCheckBox(caption, frame);
    b->setObjectName(QString::fromUtf8(name));
    // The box shows the value and edits it.
    b->setChecked(program().settings().*value);
    QObject::connect(b, &QCheckBox::toggled, this, [value](bool on) { program().settings().*value = on; });
    frame->layout()->addWidget(b);
    if (!explanation.isEmpty()) {
        auto* l = new QLabel(explanation, frame);
        l->setObjectName(QString::fromUtf8(name) + QStringLiteral("_förklaring"));
        l->setWordWrap(true);
        l->setContentsMargins(tw(300), 0, 0, 0);
        frame->layout()->addWidget(l);
    }
    return b;
}

// Builds the menus that the main window pops up and connects. Several entries share an object name
// ("mnugrupp", "mnukällmapp", "mnumålmapp"), so findChild cannot tell them apart, and the arrays
// are the only way to reach each one.
void frmsetup::createMenus() {
    auto action = [](QMenu* m, const char* name, const QString& text) {
        QAction* a = m->addAction(text);
        a->setObjectName(QString::fromUtf8(name));
        return a;
    };
    auto separator = [](QMenu* m, const char* name) {
        m->addSeparator()->setObjectName(QString::fromUtf8(name));
    };
    mnualternativ = new QMenu(QStringLiteral("Alternativ"), this);
    mnualternativ->setObjectName(QStringLiteral("mnualternativ"));
    mnuåterställ = action(mnualternativ, "mnuåterställ", QStringLiteral("Återställ från backup..."));
    mnuom = action(mnualternativ, "mnuom", QStringLiteral("Om Tamrel Backup..."));
    mnusökersätt = action(mnualternativ, "mnusökersätt", QStringLiteral("Sök och ersätt..."));
    separator(mnualternativ, "mnurad1");
    mnuduplicera = action(mnualternativ, "mnuduplicera", QStringLiteral("Duplicera jobb..."));
    mnukopierajobb = mnualternativ->addMenu(QStringLiteral("Kopiera jobb till grupp"));
    mnukopierajobb->setObjectName(QStringLiteral("mnukopierajobb"));
    for (int i = 0; i < 4; ++i)
        mnugrupp[i] = action(mnukopierajobb, "mnugrupp", QStringLiteral("grupp%1").arg(i + 1));
    separator(mnualternativ, "mnurad2");
    mnuvisagammalbackup =
        action(mnualternativ, "mnuvisagammalbackup", QStringLiteral("Visa jobb som inte körts på >30 dagar"));
    separator(mnualternativ, "mnurad4");
    mnuuppdateraauto =
        action(mnualternativ, "mnuuppdateraauto", QStringLiteral("Sök programuppdateringar automatiskt"));
    // Being checkable, the entry shows the setting's state, and its triggered signal carries the
    // new state to mnuuppdateraauto_Click.
    mnuuppdateraauto->setCheckable(true);
    mnuuppdateranu =
        action(mnualternativ, "mnuuppdateranu", QStringLiteral("Sök programuppdateringar nu..."));
    mnusnabbstart = action(mnualternativ, "mnusnabbstart", QStringLiteral("Återgå till snabbstartsväljaren"));
    separator(mnualternativ, "mnurad3");
    mnuinställningar = action(mnualternativ, "mnuinställningar", QStringLiteral("Inställningar"));

    mnuöppnamapp = new QMenu(QStringLiteral("Öppna mapp"), this);
    mnuöppnamapp->setObjectName(QStringLiteral("mnuöppnamapp"));
    mnuöppnamapp_original = action(mnuöppnamapp, "mnuöppnamapp_original", QStringLiteral("Öppna källmapp"));
    mnuöppnamapp_backup = action(mnuöppnamapp, "mnuöppnamapp_backup", QStringLiteral("Öppna målmapp"));

    mnuöppnamapp2 = new QMenu(QStringLiteral("Öppna mapp2"), this);
    mnuöppnamapp2->setObjectName(QStringLiteral("mnuöppnamapp2"));
    mnukällmapparrubrik = action(mnuöppnamapp2, "mnukällmapparrubrik", QStringLiteral("KÄLLMAPP(AR):"));
    // Each list has 50 slots. Only slot 0 starts visible, showing "---". cmdöppnamålmapp_Click
    // fills and shows as many as there are main folders and hides the rest.
    for (int i = 0; i < 50; ++i) {
        mnukällmapp[i] = action(mnuöppnamapp2, "mnukällmapp", i == 0 ? QStringLiteral("---") : QString());
        mnukällmapp[i]->setVisible(i == 0);
    }
    mnumålmapparrubrik = action(mnuöppnamapp2, "mnumålmapparrubrik", QStringLiteral("MÅLMAPP(AR):"));
    for (int i = 0; i < 50; ++i) {
        mnumålmapp[i] = action(mnuöppnamapp2, "mnumålmapp", i == 0 ? QStringLiteral("---") : QString());
        mnumålmapp[i]->setVisible(i == 0);
    }
}

// The order must match the list rows added in loadAndConnect: row i shows sections()[i]. There are
// seven entries, and Frame2 is not among them.
std::array<QGroupBox*, 7> frmsetup::sections() const {
    return {Frame1, framelooks, framepapperskorg, framespegling, frameschema, frameavancerat, frameexport};
}

// Lists 19 boxes: every box made in this window except chkstartamedwindows and chkaldrigapi.
QList<QCheckBox*> frmsetup::fileBoxes() const {
    return {
        chkuppdateraauto,    chkstartaminimerad,     chkstartaaktiverad,  chkljud1,        chkljud2,
        chkjobbarkiv,        chkfilstorlek,          chksnabbstart,       chkfilstorlek2,  chkvarnasync,
        chktillåtschemasync, chkpapperskorg_ersatta, chkpapperskorg_synk, chkignorerafel,  chkdöljfilterilogg,
        chkvisafilecopy,     chkschemapåminnelse,    chkschemapopupfel,   chkschemapopupok};
}

void frmsetup::List1_Click() {
    const int i = List1->currentRow();
    // Row -1 (no selection) and anything past the seven sections are ignored.
    if (i < 0 || i >= 7)
        return;
    platform::showOnePage(sections()[i], sections());
}

// Writes both ini files from the in-memory settings, each in its own try so that a failure in the
// first still lets the second be written. Each failure logs the file, the error number and the
// description, using the number's standard text when the description is empty, and marks the log
// as having an error. The success line appears only when both writes worked. For example, if
// programalternativ.ini fails and setup_api.ini succeeds, the log gets one FEL line and no success
// line.
void frmsetup::spara_setup() {
    SystemLog& log = program().systemLog();
    bool saved = true;
    auto failed = [&](const QString& file, const platform::RunError& e) {
        saved = false;
        log.append(QStringLiteral("FEL! Programinställningarna kunde inte sparas i ") + file +
                   QStringLiteral(". Felkod ") + QString::number(e.number) + QLatin1Char(' ') +
                   (e.description.isEmpty() ? platform::errorDescription(e.number) : e.description) +
                   QLatin1Char('.'));
        log.markError();
    };
    try {
        programsettings::writeOptions(program().settings(),
                                      program().path(QStringLiteral("programalternativ.ini")));
    } catch (const platform::RunError& e) {
        failed(QStringLiteral("programalternativ.ini"), e);
    }
    try {
        programsettings::writeApi(program().settings(), program().path(QStringLiteral("setup_api.ini")));
    } catch (const platform::RunError& e) {
        failed(QStringLiteral("setup_api.ini"), e);
    }
    if (saved)
        log.append(QStringLiteral("Sparade programinställningar."));
}

void frmsetup::cmdok_Click() {
    spara_setup();
    // The window is only hidden, so its boxes stay alive as the settings in force.
    hide();
}

// Both run what their menu entries run; the entries are connected by the commands of the main window.
void frmsetup::cmdsökuppdatering_Click() {
    // Any failure in the update check is caught in the handler that connectMenus attaches to this
    // entry.
    mnuuppdateranu->trigger();
}

void frmsetup::cmdsökersätt_Click() {
    mnusökersätt->trigger();
}

void frmsetup::lblhjälp_Click() {
    Module1::öppna_hjälp();
}

void frmsetup::mnuuppdateraauto_Click(bool on) {
    // Setting the box writes the setting through box()'s binding. Saving then runs even when the
    // box already had this state and no toggled signal was emitted.
    chkuppdateraauto->setChecked(on);
    spara_setup();
}

// Runs after the box has written the setting. When the box is checked, it makes sure the folders
// of groups 1 to 3 exist. Group 0's folder is not checked. A folder that cannot be created is
// logged and the loop moves on to the next one. Unchecking deletes nothing and only hides every
// optarkiv button.
void frmsetup::chkjobbarkiv_Click() {
    frmmain* m = program().form<frmmain>();
    if (chkjobbarkiv->isChecked()) {
        for (int i = 1; i < 4; ++i) {
            const QString folder = m->groupFolder(i);
            try {
                if (!platform::folderExists(folder))
                    platform::makePath(folder);
            } catch (const platform::RunError& e) {
                Module1::logga_meddelande(-1, 0,
                                          QStringLiteral("FEL! Mappen ") + folder +
                                              QStringLiteral(" kunde inte skapas: ") + e.description,
                                          QStringLiteral("Alternativ, jobbgrupper"));
            }
        }
    }
    for (QRadioButton* b : m->optarkiv)
        b->setVisible(chkjobbarkiv->isChecked());
}

void frmsetup::closeEvent(QCloseEvent* e) {
    // The window stays loaded: its boxes are the settings in force. Closing it saves like "&Stäng".
    e->ignore();
    cmdok_Click();
}

void frmsetup::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Opened (not merely restored from a minimised state): over the main window, as other windows are.
    if (!e->spontaneous())
        geometry::centreOverMainWindow(this);
}
