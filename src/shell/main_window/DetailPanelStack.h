#pragma once

#include "shell/main_window/ShellController.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <optional>
#include <vector>

class DetailPanel;
class EntityProject;
class EntityTask;
class Record;

// The record panels that slide in from the right over the list area, each
// new one on top of the last. The top panel is active, the panels and the
// screen under it inactive.
class DetailPanelStack : public QObject
{
    Q_OBJECT
public:
    struct Geometry {
        double width = 0;
        double topGap = 0;
    };
    // Width and top gap of a panel asked for by a controller of `asking`
    // kind, in a list area of Wp x Hp. askingSize is the asking controller's
    // size; topPanelSize the size of the panel now on top, if any.
    static Geometry geometryFor(ShellController::Kind asking, double Wp, double Hp, QSizeF askingSize,
                                std::optional<QSizeF> topPanelSize);

    explicit DetailPanelStack(QWidget *listArea, QObject *parent = nullptr);

    // The slide-in time for every stack (600 ms; tests set 0).
    static void setSlideDuration(int milliseconds);
    static int slideDuration();

    // Pushes the panel, asked for by `asking`, and slides it in. A panel that
    // is already in the stack is taken out first, so each is there once.
    void showDetail(DetailPanel *panel, ShellController *asking);
    // Closes every panel and the base's own panel view (no animation).
    void removeAllDetail();
    // Closes the panels showing one of the records (deleted ones); the
    // opener of a task panel is told.
    void removeAllDetailFrom(const std::vector<Record *> &records);
    void removeAllDetailFromTasks(const std::vector<EntityTask *> &tasks);
    void removeAllDetailFromProjects(const std::vector<EntityProject *> &projects);
    // Closes the panels of records `listed` no longer holds (a filter hid
    // them). An editing one stores its edit first (its Done); then `relist`
    // runs and `listed` is asked again, as a Done may bring its record back.
    // A refused Done is told and keeps its panel as it was, and the editing
    // panels after it stay too, unasked. Asked again (the next keystroke of
    // the filter) before the user came back to it, the panel's refusal is
    // not told again.
    void removeDetailNotListed(const std::function<bool(const Record *)> &listed,
                               const std::function<void()> &relist);
    void setNotActiveLastDeteil();
    void setActiveLastDeteil();
    // The top panel closes itself (its back button): slides out, leaves the
    // stack, the one under it (or the base) becomes active again.
    void popDetail(DetailPanel *panel, int slideMilliseconds = -1);

    std::vector<DetailPanel *> detailViewControllersArray() const;
    ShellController *detailController() const { return m_detailController; }
    void setDetailController(ShellController *controller) { m_detailController = controller; }
    QWidget *detailView() const { return m_detailView; }
    void setDetailView(QWidget *view) { m_detailView = view; }
    QWidget *listArea() const { return m_listArea; }
    // Where a panel's slide ends (its geometry once shown).
    QRect targetGeometry(DetailPanel *panel) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QPointer<DetailPanel> panel;
        double widthFraction; // of the list area, kept when it resizes
        double topGap;
    };
    void compact();
    void release(DetailPanel *panel);
    // Closes the panels `closes` picks; the opener of a task panel is told.
    void removeDetailWhere(const std::function<bool(DetailPanel *)> &closes);
    void activateNewTop();
    int indexOf(DetailPanel *panel) const;

    QPointer<QWidget> m_listArea;
    std::vector<Entry> m_stack;
    QPointer<ShellController> m_detailController;
    QPointer<QWidget> m_detailView;
};
