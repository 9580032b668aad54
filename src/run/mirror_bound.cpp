// The bound on what one mirror pass may delete: the pass is first run quietly, as a simulation
// whose counts and lines are put back, and only a pass within the bound (or agreed to) goes on.
#include "run/mirror.h"

#include "platform/paths.h"

using platform::OwnTree;

namespace {
// What the backup window shows, without a line of any log or a count: the pass that counts for
// the bound reports nothing of its own.
class QuietView : public MirrorView {
  public:
    explicit QuietView(MirrorView& shown) : shown_(shown) {}
    void windowLog(const QString&) override {}
    void appendToWindowLog(const QString&) override {}
    void runLog(const QString&) override {}
    void errorLog(const QStringList&) override {}
    void countError() override {}
    bool cancelled() override { return shown_.cancelled(); }
    void yield() override { shown_.yield(); }
    void showPanel(bool on) override { shown_.showPanel(on); }
    void setStatus(const QString& text) override { shown_.setStatus(text); }
    void setCurrentName(const QString& text) override { shown_.setCurrentName(text); }
    void setFoldersLeft(int n) override { shown_.setFoldersLeft(n); }
    void setProgress(double folders, double files) override { shown_.setProgress(folders, files); }
    void setWorking(bool on) override { shown_.setWorking(on); }

  private:
    MirrorView& shown_;
};
} // namespace

Mirror::Bound Mirror::checkBound(const MirrorJob& job, const OwnTree& tree, const QString& main,
                                 const QString& root) {
    // A simulated pass over the root with everything it changes put back after it.
    struct Kept {
        Mirror& m;
        MirrorView* view;
        long mappar, mappfiler, enstaka, filerJobb, labelFolders, labelFiles;
        double mb;
        bool fel;
        qsizetype leftovers;
        ~Kept() {
            m.view_ = view;
            m.quiet_ = false;
            m.raderade_mappar = mappar;
            m.raderade_mappfiler = mappfiler;
            m.raderade_enstaka_filer = enstaka;
            m.raderade_filer_jobb = filerJobb;
            m.labelFolders_ = labelFolders;
            m.labelFiles_ = labelFiles;
            m.mb_raderat = mb;
            m.fel_i_jobbet = fel;
            m.leftovers.resize(leftovers);
        }
    };
    long gone = 0, seen = 0, goneFolders = 0;
    bool heldBack = false;
    {
        const Kept kept{*this,
                        view_,
                        raderade_mappar,
                        raderade_mappfiler,
                        raderade_enstaka_filer,
                        raderade_filer_jobb,
                        labelFolders_,
                        labelFiles_,
                        mb_raderat,
                        fel_i_jobbet,
                        leftovers.size()};
        QuietView quiet(*view_);
        view_ = &quiet;
        quiet_ = true;
        seenFiles_ = 0;
        heldBack_ = false;
        const long before = raderade_enstaka_filer + raderade_mappfiler;
        const long foldersBefore = raderade_mappar;
        sync(job, tree, root, true, false);
        gone = raderade_enstaka_filer + raderade_mappfiler - before;
        goneFolders = raderade_mappar - foldersBefore;
        seen = seenFiles_;
        heldBack = heldBack_;
    }
    if (view_->cancelled())
        return Bound::Held; // the real pass would stop at its first folder
    if (gone == 0 && goneFolders == 0 && !heldBack)
        return Bound::Nothing;
    if (gone <= kBoundFiles || gone * 2 <= seen)
        return Bound::Within;
    const QString shown = platform::withoutTrailingSeparator(root);
    const QString counts = QStringLiteral("%1 av %2 filer").arg(gone).arg(seen);
    if (view_->confirmLargeDeletion(
            QStringLiteral("Speglingen skulle radera ") + counts + QStringLiteral(" i backupen\r\n") + shown +
            QStringLiteral("\r\n\r\nSå mycket raderas sällan med avsikt: huvudmappen ") + main +
            QStringLiteral(" kan vara en annan disk, en tom disk eller en disk som inte är ansluten.\r\n"
                           "Vill du radera filerna ändå trycker du OK.")))
        return Bound::Within;
    reportHold(QStringLiteral("speglingen skulle ha raderat ") + counts +
                   QStringLiteral(" i dess backup, mer än hälften"),
               main, root);
    return Bound::Held;
}
