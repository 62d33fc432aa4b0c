#pragma once

#include "shell/main_window/DetailPanel.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class AlertReplay;
class DeletedChoices;
class DetailPanelStack;
class QPushButton;
class QVBoxLayout;
class TopMenuView;
class UserReturnWatch;

// Where a record panel sits.
enum class PanelPlacement {
    Embedded, // a list's right pane: "Cancel" while editing
    Pushed,   // on the detail stack: "Back" always, which slides it out
};

// The frame every record panel (task, project, contact, company, note)
// stands on: the top bar with Back or Cancel and Edit/Done, the edit and
// preview modes, Done at "KeySave" (File > Save) and at quit, Escape as
// Cancel, and the closing of a panel whose record was deleted. The panel
// builds its body under the bar and says what Edit, Done and Cancel do to
// its record.
class RecordPanel : public DetailPanel
{
    Q_OBJECT
public:
    // The bar's look: a bar over a card (contacts, companies, projects), a
    // bar flush with the panel's edges (tasks), or only the Edit button at
    // the top right (notes, which have no Back).
    enum class Bar { OverCard, Flush, EditOnly };

    RecordPanel(PanelPlacement placement, Bar bar, QWidget *parent = nullptr);
    ~RecordPanel() override;

    // The time Back takes to slide the panel out (700 ms; tests set 0).
    static void setBackSlideDuration(int milliseconds);

    PanelPlacement placement() const { return m_placement; }
    bool editing() const { return m_editing; }
    Record *shownRecord() const override = 0;

    QPushButton *buttonEdit() const { return m_buttonEdit; }
    // Back and the bar: none for the EditOnly bar.
    QPushButton *buttonBack() const { return m_buttonBack; }
    TopMenuView *topView() const { return m_topView; }

    // Edit in preview mode, Done while editing.
    void clickButtonEdit();
    // Cancel while an embedded panel edits; Back on a pushed one.
    void clickButtonBack();
    // Cancel and Escape: the edits go, the record shows in preview.
    void cancelEditing();
    // Done while editing ("KeySave", quit). False when the panel's own
    // checks refused it: the panel stays in edit mode with its alert.
    bool finishEditing();
    // Whether the panel holds edits not in the store.
    virtual bool hasUnsavedEdits() const { return m_editing; }
    // What its Done misses while it refuses: told at quit when the Done
    // itself told nothing (a task panel: its title).
    virtual QString missingForDone() const;

    // Whether some record panel holds edits not in the store.
    static bool anyUnsavedEdits();
    // Done in every record panel in edit mode, before a quit. Stops at the
    // first refused one, brought to the front, and returns false; a refusal
    // the panel did not tell is told (missingForDone).
    static bool finishAllEditing();
    // How often a refusal is told when the same Done is asked again and
    // again: every time, or once until the user comes back to the panel (a
    // list filter asks at every keystroke). A refusal that says something
    // new is told.
    enum class Telling { EveryTime, OnceUntilBack };
    // The same for the panels inside `scope` (a window, the list area),
    // before anything but a panel's own Cancel or Escape closes them.
    static bool finishEditingIn(const QWidget *scope, Telling telling = Telling::EveryTime);
    // The same for the panels that show one of the records, before a
    // command that deletes them closes those panels.
    static bool finishEditingShowing(const std::vector<Record *> &records);

protected:
    // The body goes into this layout, under the bar.
    QVBoxLayout *frameLayout() const { return m_frameLayout; }
    // The mode flag and the bar's buttons; the panel shows the mode itself.
    void setEditing(bool editing);
    // Refreshes the buttons' texts and visibility.
    void applyButtons();
    DetailPanelStack *stack() const;
    // Whether the record went away; then a pushed panel closes and an
    // embedded one empties (emptyPanel), in either case out of edit mode.
    // Changes typed in the panel are told as lost (one alert).
    bool closeIfDeleted();
    // Records chosen in Edit that Undo or another writer deleted: the panel
    // shows the links its record had instead and tells it (one alert, as a
    // new-record window does). Nothing when none.
    void tellChoicesDeleted(const DeletedChoices &gone) const;

    // Edit: the panel enters edit mode (or refuses, staying in preview).
    virtual void startEditing() = 0;
    // Done: the edits stored and preview mode; false when refused.
    virtual bool done() = 0;
    // Cancel: the edits dropped and preview mode.
    virtual void dropEdits() = 0;
    // Back is about to slide the panel out.
    virtual void willGoBack() {}
    // An embedded panel whose record was deleted shows nothing.
    virtual void emptyPanel() { hide(); }

    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void buildBar(Bar bar);
    // Done in every editing panel `within` accepts; a refusal the panel did
    // not tell is told with `advice`.
    static bool finishEditingOf(const std::function<bool(const RecordPanel *)> &within, const QString &advice,
                                Telling telling = Telling::EveryTime);
    // The refusal told once is told again at the next ask.
    void forgetRefusalTold();

    PanelPlacement m_placement;
    bool m_editing = false;
    TopMenuView *m_topView = nullptr;
    QPushButton *m_buttonBack = nullptr;
    QPushButton *m_buttonEdit = nullptr;
    QVBoxLayout *m_frameLayout = nullptr;
    // Owns the frame's observers, apart from the panel's own (which a panel
    // may drop all at once).
    QObject *m_observer = nullptr;
    // The alerts of a refused Done and their answers, given again without
    // showing them while the user has not come back to the panel.
    std::shared_ptr<AlertReplay> m_refusalTold;
    UserReturnWatch *m_returnWatch = nullptr;
};
