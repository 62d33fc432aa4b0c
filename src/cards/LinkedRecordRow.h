#pragma once

#include "cards/LinkedRecordLayout.h"
#include "cards/ViewInSight.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/controls/QMPopUp.h"
#include "uikit/fields/Label.h"
#include "uikit/popover/Popover.h"
#include "uikit/rows/ItemListProject.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class Record;

// The linked-record row of the card editors: a contact's projects or a
// company's contacts, one line per record under a caption, a pick list to
// set the whole set, a delete button per line while editing and (panels, in
// preview) an arrow that opens the record. The set is the host's edit copy:
// the row reads it through `records` and hands every change to `setRecords`,
// never writing a record itself. Each line's buttons carry the line's
// record; a record deleted meanwhile does nothing. Lines are made only for
// the part of the row in sight (and a margin around it) and follow the
// scrolling of the panel or window that holds the row, so a company of
// hundreds of contacts costs no more to show than one of ten.
class LinkedRecordRow : public QObject, public PopUpDelegate
{
    Q_OBJECT
public:
    struct Config {
        PickListKind kind = PickListKind::Project;
        QString caption;
        QString buttonTitle;
        QString buttonImage;
        bool greyButtonTitle = false;
        enum class LineImage { None, ProjectIcon, ContactPhoto } lineImage = LineImage::None;
        LinkedRecordColumn column;

        static Config contactPanel();
        static Config contactWindow();
        static Config companyPanel();
        static Config companyWindow();
    };

    LinkedRecordRow(const Config &config, QWidget *rowView, QObject *parent = nullptr);
    ~LinkedRecordRow() override;

    void setRecords(std::function<std::vector<Record *>()> get,
                    std::function<void(std::vector<Record *>)> set);
    void setOpen(std::function<void(Record *)> open) { m_open = std::move(open); }
    void setEditing(bool editing);
    bool editing() const { return m_editing || m_config.column.alwaysEditing; }

    // Above and below the part in sight, lines are made this far ahead.
    static constexpr int kLineMargin = ViewInSight::kMargin;

    // Rebuilds the lines from the set: sorted, one line per record.
    void rebuild();
    // Lays the lines out again for the row's width (the set unchanged).
    void relayout();
    // The same, when the row's width is not the one it was laid out for.
    void fitWidth();
    qreal height() const { return m_frames.height; }
    // The records shown, in line order.
    std::vector<Record *> shown() const { return m_shown; }
    // The line of record i, or none while it is out of sight.
    ItemListProject *line(size_t i) const { return i < m_lines.size() ? m_lines[i].get() : nullptr; }
    // How many lines are made now.
    size_t madeLines() const;
    // Makes the lines that came into sight and drops those far out of it.
    void showVisibleLines();
    QMPopUp *popUp() const { return m_popUp; }
    Label *caption() const { return m_caption; }
    const LinkedRecordLayout::Frames &frames() const { return m_frames; }
    std::vector<QWidget *> deleteButtons() const;
    // The hover pass over the lines' delete buttons (pointer in global
    // coordinates), while editing only: as the card sections' rule.
    void hover(const QPoint &globalPos);

    // Line order: projects by title, contacts by first then last name, both
    // by plain comparison.
    static std::vector<Record *> sorted(PickListKind kind, std::vector<Record *> records);

    // The projects' pick list: every live project by title (plain
    // comparison), each item carrying the record's identifier.
    static QList<PickItem> projectPickItems();
    static void registerProjectLoader();

    void removeRecord(Record *record);
    void openRecord(Record *record);

    void toPopUpMouseDown(QMPopUp *popUp) override;
    void toPopUpSelected(QMPopUp *popUp, const QList<QVariant> &selected) override;

signals:
    void heightChanged(qreal height);

private:
    QString titleOf(Record *record) const;
    // The line's picture, shown in `view` (hidden for none).
    void showImageOf(Record *record, RoundImageView *view) const;
    // The line of record i, its views in the row with the mode's buttons.
    std::unique_ptr<ItemListProject> makeLine(size_t i);
    void placeLine(size_t i);

    Config m_config;
    QPointer<QWidget> m_view;
    QPointer<Label> m_caption;
    QPointer<QMPopUp> m_popUp;
    ViewInSight *m_sight = nullptr;
    std::function<std::vector<Record *>()> m_get;
    std::function<void(std::vector<Record *>)> m_set;
    std::function<void(Record *)> m_open;
    bool m_editing = false;
    // One slot per record shown; empty while out of sight.
    std::vector<std::unique_ptr<ItemListProject>> m_lines;
    std::vector<Record *> m_shown;
    std::vector<QString> m_titles;
    std::vector<qreal> m_heights; // of the titles, within m_heightsWidth
    qreal m_heightsWidth = -1;
    std::vector<qreal> m_advances; // of the titles measured so far (-1: not yet)
    qreal m_frameWidth = -1;       // the row's width at the last layout
    LinkedRecordLayout::Frames m_frames;
};
