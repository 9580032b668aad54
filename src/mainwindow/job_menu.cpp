/*
 * Handles the main window's commands to duplicate the selected job, copy it to another job group,
 * and export every job in the list. Each handler reads the selection through
 * program().mainWindow(), refuses early on an empty selection, an unanswered question or a refused
 * name, and then calls the jobcopy function that does the work. Every RunError from that work is
 * caught and reported through Module1::logga_meddelande, so none reaches the event loop. The lists
 * are changed only after a duplicate succeeds.
 */
#include "mainwindow/job_menu.h"

#include "core/job_files.h"
#include "core/job_name.h"
#include "core/module1.h"
#include "core/program.h"
#include "mainwindow/job_copy.h"
#include "mainwindow/main_window.h"
#include "mainwindow/settings_window.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

namespace jobmenu {

namespace {
// The job selected in the main window's list; empty when none is.
QString selectedJob() {
    // A negative current index means nothing is selected, and the name is not read then.
    const MainWindowServices& m = program().mainWindow();
    return m.currentJobIndex() < 0 ? QString() : m.currentJobName();
}
} // namespace

void mnuduplicera_Click() {
    Program& p = program();
    const QString job = selectedJob();
    if (job.isEmpty())
        return;
    // Any answer other than Yes leaves everything untouched.
    if (p.dialogs.msgBox(QStringLiteral("Detta kommer att lägga till en kopia av jobbet (") + job +
                             QStringLiteral("). Vill du fortsätta?"),
                         platform::MsgButtons::YesNo, platform::MsgIcon::Question,
                         QStringLiteral("Duplicera")) != platform::Answer::Yes)
        return;
    // An empty name means every number from 2 to 100 is taken; the command then ends without a
    // message.
    const QString name = jobcopy::duplicateName(p.jobbgruppmapp, job);
    if (name.isEmpty())
        return;
    // The copy's name comes from the job's own, which an older version may have let through.
    if (const QString why = jobname::refusal(name); !why.isEmpty()) {
        Module1::logga_meddelande(0, -1,
                                  QStringLiteral("Jobbet kan inte dupliceras under namnet \"") + name +
                                      QStringLiteral("\". ") + why,
                                  QString());
        return;
    }
    try {
        jobcopy::duplicate(p.jobbgruppmapp, job, name);
    } catch (const platform::RunError& e) {
        // Nothing of the copy is left behind; the user hears why.
        Module1::logga_meddelande(e, -1, QStringLiteral("Ett fel uppstod när jobbet skulle dupliceras."),
                                  QStringLiteral("Huvudfönstret, duplicera jobb"));
        return;
    }
    // The success message names the new job and adds the warning that it shares the original's
    // backup folder.
    Module1::logga_meddelande(0, -1,
                              QStringLiteral("Ett nytt jobb har skapats med namnet ") + name +
                                  QStringLiteral("\n\n") + jobcopy::sharedBackupText(job),
                              QString());
    // At the end of both lists, not selected; the next reload sorts it in.
    frmmain* m = p.form<frmmain>();
    // The name goes into both the combo box and the list so they stay the same length, and
    // showJobCount updates the count from them.
    m->comboinställningar->addItem(name);
    m->listinställningar->addItem(name);
    m->showJobCount();
}

void mnugrupp_Click(int index) {
    Program& p = program();
    const QString plats = QStringLiteral("Huvudfönstret, kopiera jobb");
    // Only group indices 0 to 3 are handled, the same indices used for optarkiv and groupFolder.
    // Any other index returns silently.
    if (index < 0 || index > 3)
        return;
    frmmain* m = p.form<frmmain>();
    // Trailing separators are stripped from both sides, so "/g/a/" and "/g/a" count as the same
    // group.
    const QString source = platform::withoutTrailingSeparator(p.jobbgruppmapp);
    const QString target = platform::withoutTrailingSeparator(m->groupFolder(index));
    if (source == target) {
        Module1::logga_meddelande(
            0, -1, QStringLiteral("Du kan inte kopiera till samma grupp som jobbet redan finns i!"), plats);
        return;
    }
    const QString job = selectedJob();
    if (job.isEmpty())
        return;
    const QString caption = m->optarkiv[index]->text();
    const QChar q(u'"');
    // The copy keeps the job's name, so that name itself must pass the check.
    if (const QString why = jobname::refusal(job); !why.isEmpty()) {
        Module1::logga_meddelande(0, -1,
                                  QStringLiteral("Jobbet ") + q + job + q +
                                      QStringLiteral(" kan inte kopieras till en annan grupp. ") + why,
                                  QString());
        return;
    }
    try {
        // The question is asked only when the target group already has the job. Declining returns
        // from inside the try, and an error from exists() is caught below.
        if (JobFiles(target, job).exists() &&
            p.dialogs.msgBox(QStringLiteral("Jobbet ") + q + job + q +
                                 QStringLiteral(" finns redan i gruppen ") + q + caption + q +
                                 QStringLiteral(". Vill du ersätta det?"),
                             platform::MsgButtons::YesNo, platform::MsgIcon::Question,
                             QStringLiteral("Kopiera jobb")) != platform::Answer::Yes)
            return;
        // This throws if the target folder is missing, before anything is copied.
        jobcopy::copyToGroup(source, target, job);
    } catch (const platform::RunError& e) {
        Module1::logga_meddelande(
            e, -1, QStringLiteral("Ett fel uppstod när jobbet skulle kopieras till annan jobbgrupp."), plats);
        return;
    }
    Module1::logga_meddelande(0, -1,
                              QStringLiteral("Jobbet ") + q + job + q +
                                  QStringLiteral(" kopierades till gruppen ") + q + caption + q +
                                  QStringLiteral(".\n\n") + jobcopy::sharedBackupText(job),
                              QString()); // a success names no place
}

void cmdexport_Click() {
    Program& p = program();
    const QString folder =
        jobcopy::exportFolder(p.form<frmsetup>()->txtexportmapp->text(), p.programFolder());
    // The trailing-separator form is used only for the messages and for the file manager.
    const QString shown = platform::withTrailingSeparator(folder);
    if (!platform::folderExists(folder)) {
        // A failure to create the folder is ignored here; the second folderExists check decides
        // whether to go on.
        try {
            platform::makePath(folder);
        } catch (const platform::RunError&) {
        }
        if (!platform::folderExists(folder)) {
            Module1::logga_meddelande(0, -1,
                                      QStringLiteral("Sökvägen ") + shown +
                                          QStringLiteral(" finns inte och kunde inte skapas!"),
                                      QStringLiteral("Exportera jobb"));
            return;
        }
    }
    QStringList jobs;
    const MainWindowServices& m = p.mainWindow();
    // Every job in the list is exported, in list order, not just the selected one.
    for (int i = 0; i < m.jobCount(); ++i)
        jobs << m.jobName(i);
    try {
        // The date from the program's clock is passed on to each record's loadRecord.
        jobcopy::exportJobs(p.jobbgruppmapp, jobs, folder, p.clock.today());
    } catch (const platform::RunError& e) {
        Module1::logga_meddelande(e, -1, QStringLiteral("Ett fel uppstod."),
                                  QStringLiteral("Inställningar, exportera jobb"));
        return;
    }
    // The export folder is opened in the file manager only when every job was written.
    p.dialogs.showInFileManager(shown);
}

} // namespace jobmenu
