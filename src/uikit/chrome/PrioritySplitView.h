#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

// A horizontal split view with per-pane size limits and priorities. Panes
// are laid side by side with a one-point divider between them; the user
// drags a divider to move it. In priority mode a change of the view's width
// goes first to the pane with the highest priority (on a tie, the later
// pane), then to the next while the first is at a limit; in proportional
// mode every pane grows and shrinks in proportion. After every resize of the
// panes it tells its delegate and then records the divider positions.
class PrioritySplitView : public QWidget
{
    Q_OBJECT
public:
    enum class ResizeMode { Proportional, Priority };

    explicit PrioritySplitView(QWidget *parent = nullptr);

    // Adds a pane at the right end; the split view takes it as its child.
    void addSubview(QWidget *pane);
    int subviewCount() const { return int(m_panes.size()); }
    QWidget *subview(int index) const;

    ResizeMode subviewsResizeMode() const { return m_mode; }
    void setSubviewsResizeMode(ResizeMode mode);
    // Limits and priorities by pane index; an index the view does not have
    // is ignored.
    void setMinSize(double size, int index);
    void setMaxSize(double size, int index);
    void setPriority(int priority, int index);
    std::optional<double> minSize(int index) const;
    std::optional<double> maxSize(int index) const;
    int priority(int index) const;

    QColor dividerColor() const { return m_dividerColor; }
    void setDividerColor(const QColor &color);
    static constexpr int dividerThickness = 1;

    // The width of a pane now.
    double subviewSize(int index) const;
    // Sets a pane's width, within its limits; the pane after it takes the
    // difference.
    void setSubviewSize(int index, double size);
    // The x of divider index (between pane index and index + 1) now.
    double dividerPosition(int index) const;
    // Moves divider index to x.
    void setDividerPosition(int index, double x);
    // The x of each divider as recorded after the last resize of the panes.
    QList<double> dividerPositions() const { return m_recordedPositions; }

    // The events delegate: called after the panes were resized.
    std::function<void()> onSubviewsResized;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Runs after the panes were resized: the delegate, then the subclass's
    // own step, then the divider positions are recorded.
    virtual void didResizeSubviews();
    virtual void afterSubviewsResized() {}

private:
    struct Pane {
        QPointer<QWidget> widget;
        QWidget *handle = nullptr;
        std::optional<double> minSize;
        std::optional<double> maxSize;
        int priority = 0;
        double size = -1;
    };
    class DividerHandle;

    double clampSize(const Pane &pane, double size) const;
    void distribute(double available);
    void layoutPanes();
    bool validIndex(int index) const { return index >= 0 && index < int(m_panes.size()); }

    std::vector<Pane> m_panes;
    ResizeMode m_mode = ResizeMode::Proportional;
    QColor m_dividerColor;
    QList<double> m_recordedPositions;
};
