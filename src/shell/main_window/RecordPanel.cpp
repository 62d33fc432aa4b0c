#include "shell/main_window/RecordPanel.h"

#include "platform/Alert.h"
#include "platform/AlertReplay.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/objectstore/Record.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "shell/DataConteiner.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/ScreenHost.h"
#include "shell/main_window/UserReturnWatch.h"
#include "store/DeletedChoices.h"
#include "uikit/chrome/NewRecordWindow.h"
#include "uikit/rows/EditorRowParts.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/TopMenuView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <vector>

namespace
{
int g_backMs = 700;

// Every record panel alive, oldest first (File > Save and quit reach the
// panels of every window and list through it).
std::vector<RecordPanel *> &livePanels()
{
    static std::vector<RecordPanel *> panels;
    return panels;
}

// Ends the Undo step being recorded in store: the next change starts one.
void endUndoStep(const ObjectStore *store)
{
    if (StoreUndoLog *log = StoreUndoLog::of(store))
        log->closeGroup();
}
} // namespace

void RecordPanel::setBackSlideDuration(int milliseconds)
{
    g_backMs = milliseconds;
}

RecordPanel::RecordPanel(PanelPlacement placement, Bar bar, QWidget *parent)
    : DetailPanel(parent), m_placement(placement), m_observer(new QObject(this)),
      m_refusalTold(std::make_shared<AlertReplay>()),
      m_returnWatch(new UserReturnWatch(this, [this] { m_refusalTold->clear(); }))
{
    livePanels().push_back(this);
    buildBar(bar);
    // File > Save has saved the store; the edits of a panel are in its copy.
    NotificationCenter::defaultCenter().observe(QStringLiteral("KeySave"), m_observer,
                                                [this](const Notification &) { finishEditing(); });
}

RecordPanel::~RecordPanel()
{
    std::erase(livePanels(), this);
}

void RecordPanel::buildBar(Bar bar)
{
    m_frameLayout = new QVBoxLayout(this);
    m_frameLayout->setContentsMargins(0, 0, 0, 0);
    m_frameLayout->setSpacing(0);

    QWidget *holder = nullptr;
    QHBoxLayout *row = nullptr;
    switch (bar) {
    case Bar::OverCard:
    case Bar::Flush:
        holder = m_topView = new TopMenuView(this);
        m_topView->setObjectName(QStringLiteral("topView"));
        row = new QHBoxLayout(m_topView);
        row->setContentsMargins(12, bar == Bar::Flush ? 8 : 6, 12, bar == Bar::Flush ? 8 : 6);
        break;
    case Bar::EditOnly:
        // The Edit button alone, 24 high, 5 from the right edge of a 40-high strip.
        holder = new QWidget(this);
        holder->setObjectName(QStringLiteral("topBar"));
        row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 8, 5, 8);
        break;
    }

    if (bar != Bar::EditOnly) {
        m_buttonBack = EditorRowParts::flatButton(holder, QStringLiteral("buttonBack"));
        m_buttonBack->setFont(QMFont::SFUIDisplayRegular14());
        connect(m_buttonBack, &QPushButton::clicked, this, &RecordPanel::clickButtonBack);
        row->addWidget(m_buttonBack);
    }
    m_buttonEdit = EditorRowParts::flatButton(holder, QStringLiteral("buttonEdit"));
    m_buttonEdit->setFont(QMFont::SFUIDisplayMedium14());
    connect(m_buttonEdit, &QPushButton::clicked, this, &RecordPanel::clickButtonEdit);
    row->addStretch(1);
    row->addWidget(m_buttonEdit);

    switch (bar) {
    case Bar::OverCard: {
        // The bar closes the card below it, at the card's width.
        auto *margins = new QHBoxLayout;
        margins->setContentsMargins(10, 8, 10, 0);
        margins->addWidget(m_topView);
        m_frameLayout->addLayout(margins);
        break;
    }
    case Bar::Flush:
        m_frameLayout->addWidget(m_topView);
        break;
    case Bar::EditOnly:
        m_buttonEdit->setFixedHeight(24);
        holder->setFixedHeight(40);
        m_frameLayout->addWidget(holder);
        break;
    }
    applyButtons();
}

void RecordPanel::applyButtons()
{
    DataConteiner &icons = DataConteiner::shared();
    m_buttonEdit->setText(m_editing ? QMLocalized("Done") : QMLocalized("Edit"));
    m_buttonEdit->setIcon(QIcon(m_editing ? icons.iconDone() : icons.iconEdit()));
    if (!m_buttonBack)
        return;
    if (m_placement == PanelPlacement::Embedded) {
        m_buttonBack->setText(QMLocalized("Cancel"));
        m_buttonBack->setIcon(QIcon());
        m_buttonBack->setVisible(m_editing);
    } else {
        m_buttonBack->setText(QMLocalized("Back"));
        m_buttonBack->setIcon(QIcon(icons.iconBack()));
        m_buttonBack->setVisible(true);
    }
}

void RecordPanel::setEditing(bool editing)
{
    m_editing = editing;
    if (!editing)
        forgetRefusalTold();
    applyButtons();
}

void RecordPanel::forgetRefusalTold()
{
    m_refusalTold->clear();
    m_returnWatch->disarm();
}

DetailPanelStack *RecordPanel::stack() const
{
    ScreenHost *h = host();
    return h ? h->panelStack() : nullptr;
}

bool RecordPanel::closeIfDeleted()
{
    Record *shown = shownRecord();
    if (shown && !shown->isDeleted())
        return false;
    // Nothing of a deleted record is written any more; typing that goes
    // with it is never dropped without a word.
    if (m_editing && shown && isVisible() && hasUnsavedEdits()) {
        m_editing = false;
        AlertRequest request;
        request.title = QMLocalized("\u201c%1\u201d was deleted while you were editing it.")
                            .arg(DeletedChoices::nameOf(shown));
        request.message = QMLocalized("Your changes to it could not be kept.");
        request.buttons = QStringList{QMLocalized("OK")};
        Alert::run(request);
    }
    m_editing = false;
    DetailPanelStack *s = m_placement == PanelPlacement::Pushed ? stack() : nullptr;
    if (s && shown)
        s->removeAllDetailFrom({shown});
    else if (!s)
        emptyPanel();
    return true;
}

void RecordPanel::tellChoicesDeleted(const DeletedChoices &gone) const
{
    if (gone.any())
        NewRecordWindow::tellChoicesDeleted(gone.title(), gone.panelMessage());
}

// ---------------------------------------------------------------- actions

void RecordPanel::clickButtonEdit()
{
    if (m_editing) {
        finishEditing();
        return;
    }
    if (closeIfDeleted())
        return;
    startEditing();
}

bool RecordPanel::finishEditing()
{
    if (!m_editing)
        return true;
    if (closeIfDeleted())
        return true;
    return done() || !m_editing;
}

void RecordPanel::cancelEditing()
{
    if (m_editing)
        dropEdits();
}

void RecordPanel::clickButtonBack()
{
    if (m_placement == PanelPlacement::Embedded) {
        cancelEditing();
        return;
    }
    willGoBack();
    if (DetailPanelStack *s = stack())
        s->popDetail(this, g_backMs);
    else
        clearController();
}

bool RecordPanel::anyUnsavedEdits()
{
    return std::any_of(livePanels().begin(), livePanels().end(),
                       [](const RecordPanel *p) { return p->hasUnsavedEdits(); });
}

bool RecordPanel::finishAllEditing()
{
    return finishEditingOf([](const RecordPanel *) { return true; },
                           QMLocalized("Correct the edit, or press Escape to leave the record as it was; "
                                       "then quit again."));
}

bool RecordPanel::finishEditingIn(const QWidget *scope, Telling telling)
{
    if (!scope)
        return true;
    return finishEditingOf([scope](const RecordPanel *panel) { return scope->isAncestorOf(panel); },
                           QMLocalized("Correct the edit, or press Escape to leave the record as it was."),
                           telling);
}

bool RecordPanel::finishEditingShowing(const std::vector<Record *> &records)
{
    return finishEditingOf(
        [&records](const RecordPanel *panel) {
            const Record *shown = panel->shownRecord();
            return shown && std::find(records.begin(), records.end(), shown) != records.end();
        },
        QMLocalized("Correct the edit, or press Escape to leave the record as it was."));
}

bool RecordPanel::finishEditingOf(const std::function<bool(const RecordPanel *)> &within,
                                  const QString &advice, Telling telling)
{
    // A Done may close or make panels: the ones alive now, each once.
    std::vector<QPointer<RecordPanel>> panels(livePanels().begin(), livePanels().end());
    for (const QPointer<RecordPanel> &panel : panels) {
        if (!panel || !panel->editing() || !within(panel))
            continue;
        // Told once: asked again before the user came back to the panel,
        // the alerts told are answered as before, not shown again.
        std::optional<AlertReplay::Scope> replay;
        if (telling == Telling::OnceUntilBack)
            replay.emplace(panel->m_refusalTold);
        else
            panel->forgetRefusalTold();
        const quint64 alerts = Alert::runCount();
        // The Done is the user's own Undo step, apart from what came before
        // it and from the command that closes the panel after it: Undo of
        // the command leaves the typing.
        const Record *shown = panel->shownRecord();
        const ObjectStore *store = shown ? shown->store() : nullptr;
        endUndoStep(store);
        const bool stored = panel->finishEditing();
        endUndoStep(store);
        if (stored) {
            if (panel)
                panel->forgetRefusalTold();
            continue;
        }
        if (!panel)
            return false;
        // What stops says why, once.
        AlertRequest why;
        why.title = panel->missingForDone();
        why.message = advice;
        why.buttons = QStringList{QMLocalized("OK")};
        const bool told = Alert::runCount() != alerts;
        // A refusal answered again without a word leaves the user where
        // they are (typing into the filter).
        const bool quiet = replay && !replay->showed() && (told || AlertReplay::answerGiven(why));
        if (!quiet) {
            if (QWidget *window = panel->window()) {
                window->raise();
                window->activateWindow();
            }
        }
        if (!told)
            Alert::run(why);
        if (replay && panel && !panel->m_refusalTold->isEmpty())
            panel->m_returnWatch->arm();
        return false;
    }
    return true;
}

QString RecordPanel::missingForDone() const
{
    return QMLocalized("The edit could not be saved");
}

// ---------------------------------------------------------------- events

void RecordPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_editing) {
        cancelEditing();
        event->accept();
        return;
    }
    DetailPanel::keyPressEvent(event);
}

void RecordPanel::mousePressEvent(QMouseEvent *event)
{
    DetailPanel::mousePressEvent(event);
    // A click off the fields ends their editing; the keys stay with the
    // panel (Escape).
    setFocus(Qt::MouseFocusReason);
}
