/*
 * Shows a card's linked records as lines and passes the user's changes back to the host. rebuild()
 * reads the set through m_get, sorts it and sets up vectors that share one index per record;
 * relayout() measures the titles and computes the frames; showVisibleLines() makes or drops the
 * line views around the part in sight. A deleted line or a new pick goes out through m_set and
 * comes back through another rebuild(), so the getter must return the new set by then.
 * setRecords() and setEditing() only store what they get, so a rebuild() has to follow them.
 */
#include "cards/LinkedRecordRow.h"

#include "cards/ContactItemView.h"
#include "model/Functional.h"
#include "platform/Localization.h"
#include "platform/objectstore/Record.h"
#include "store/DBWorker.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/PhotoReader.h"
#include "uikit/controls/PopUpContact.h"
#include "uikit/controls/PopUpProject.h"
#include "uikit/fields/FieldHelpers.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/ShownText.h"

#include <QFontMetricsF>
#include <algorithm>
#include <array>

namespace
{
// Of a longer title a line shows this much: fifty lines or so.
constexpr qsizetype kShownTitleChars = 2000;
} // namespace

LinkedRecordRow::Config LinkedRecordRow::Config::contactPanel()
{
    Config c;
    c.kind = PickListKind::Project;
    c.caption = QMLocalized("Project");
    c.buttonTitle = QMLocalized("Add Project");
    c.buttonImage = QStringLiteral("add_project");
    c.column = LinkedRecordColumn::panel();
    return c;
}

LinkedRecordRow::Config LinkedRecordRow::Config::contactWindow()
{
    Config c = contactPanel();
    c.lineImage = LineImage::ProjectIcon;
    c.column = LinkedRecordColumn::window();
    return c;
}

LinkedRecordRow::Config LinkedRecordRow::Config::companyPanel()
{
    Config c;
    c.kind = PickListKind::Contact;
    c.caption = QMLocalized("Contacts");
    c.buttonTitle = QMLocalized("Add Contact");
    c.buttonImage = QStringLiteral("contact-add");
    c.greyButtonTitle = true;
    c.lineImage = LineImage::ContactPhoto;
    c.column = LinkedRecordColumn::panel();
    // The column's picture side has to go with the line image: it moves the titles from 125 to 125
    // + 30 + 18 = 173 and gives each line an image frame.
    c.column.imageSide = 30; // the contacts' photos
    return c;
}

LinkedRecordRow::Config LinkedRecordRow::Config::companyWindow()
{
    Config c = companyPanel();
    c.greyButtonTitle = false;
    // Replaces the whole column, including the picture side set for the panel; the windows' column
    // brings its own 30.
    c.column = LinkedRecordColumn::window();
    return c;
}

LinkedRecordRow::LinkedRecordRow(const Config &config, QWidget *rowView, QObject *parent)
    : QObject(parent), m_config(config), m_view(rowView)
{
    m_caption = new Label(config.caption, rowView);
    m_caption->setFont(QMFont::SFUIDisplayRegular14());
    m_caption->setTextColor(QMColor::standartTextGrayColor());
    if (config.kind == PickListKind::Contact)
        m_popUp = new PopUpContact(rowView);
    else
        m_popUp = new PopUpProject(rowView);
    m_popUp->setObjectName(config.kind == PickListKind::Contact ? QStringLiteral("popUpContacts")
                                                                : QStringLiteral("popUpProject"));
    m_popUp->setTitle(config.buttonTitle);
    m_popUp->setImage(ImageRegistry::pixmap(config.buttonImage));
    m_popUp->setImageSizing(config.kind == PickListKind::Project);
    m_popUp->setTitleFont(QMFont::SFUIDisplayRegular14());
    m_popUp->setTextColor(config.greyButtonTitle ? QMColor::standartTextGrayColor()
                                                 : QMColor::standartTextColor());
    // From here on the pick list reports to this row: toPopUpMouseDown() marks the current set in
    // it, and toPopUpSelected() takes the result.
    m_popUp->setDelegatePopUp(this);
    m_sight = new ViewInSight(
        rowView, [this] { showVisibleLines(); }, this);
}

// The pop-up belongs to the row's view and may outlive this object, so it must not keep a delegate
// that is gone. m_popUp is null when the view went first.
LinkedRecordRow::~LinkedRecordRow()
{
    if (m_popUp)
        m_popUp->setDelegatePopUp(nullptr);
}

void LinkedRecordRow::setRecords(std::function<std::vector<Record *>()> get,
                                 std::function<void(std::vector<Record *>)> set)
{
    m_get = std::move(get);
    m_set = std::move(set);
}

// The frames follow the new mode at the next relayout(), but a line's arrow is shown or hidden
// when the line is made. Lines already made therefore need a rebuild() to change fully.
void LinkedRecordRow::setEditing(bool editing)
{
    m_editing = editing;
}

// Works on its own copy, so the caller's order stays as it was. The records must be of the class
// that `kind` stands for, because the casts are not checked.
std::vector<Record *> LinkedRecordRow::sorted(PickListKind kind, std::vector<Record *> records)
{
    // Null and deleted records go first, since the comparisons below read fields of every record
    // left.
    std::erase_if(records, [](Record *r) { return !r || r->isDeleted(); });
    if (kind == PickListKind::Contact) {
        // Stable, so that contacts with the same first and last name keep the order in which the
        // host gave them and do not swap places between rebuilds.
        std::stable_sort(records.begin(), records.end(), [](Record *a, Record *b) {
            auto *ca = static_cast<EntityContacts *>(a);
            auto *cb = static_cast<EntityContacts *>(b);
            return std::make_pair(ca->firstName(), ca->lastName()) <
                   std::make_pair(cb->firstName(), cb->lastName());
        });
    } else {
        std::stable_sort(records.begin(), records.end(), [](Record *a, Record *b) {
            return static_cast<EntityProject *>(a)->title() < static_cast<EntityProject *>(b)->title();
        });
    }
    return records;
}

QString LinkedRecordRow::titleOf(Record *record) const
{
    if (m_config.kind == PickListKind::Contact)
        return static_cast<EntityContacts *>(record)->fullName();
    return static_cast<EntityProject *>(record)->title();
}

void LinkedRecordRow::showImageOf(Record *record, RoundImageView *view) const
{
    switch (m_config.lineImage) {
    case Config::LineImage::ProjectIcon:
        view->setImage(ImageRegistry::pixmap(QStringLiteral("icon-project")));
        return;
    case Config::LineImage::ContactPhoto:
        // Through the photo service: the no-photo picture at once, the
        // photo once read off the window's thread.
        PhotoReader::shared().show(
            view, static_cast<EntityContacts *>(record)->photoName(), QSize(60, 60),
            [view](const QImage &photo) {
                view->setImage(photo.isNull() ? ImageRegistry::pixmap(QStringLiteral("nophoto-contact_info"))
                                              : QPixmap::fromImage(photo));
            });
        return;
    case Config::LineImage::None:
        break;
    }
    // Reached only for a row without pictures; placeLine() then leaves the hidden view where it
    // is.
    view->hide();
}

// The vectors are emptied even when the new set has as many records as the old one: relayout()
// decides by size and width whether the heights still hold, and would otherwise keep those of
// other titles.
void LinkedRecordRow::rebuild()
{
    m_lines.clear(); // their views go with them
    m_shown = sorted(m_config.kind, m_get ? m_get() : std::vector<Record *>());
    m_titles.clear();
    m_heights.clear();
    m_advances.clear();
    m_titles.reserve(m_shown.size());
    // A title of any length is wrapped in its label: a long one shows its
    // start (the record keeps it whole).
    for (Record *record : m_shown)
        m_titles.push_back(ShownText::start(titleOf(record), kShownTitleChars));
    // The slots start empty, one per record; relayout() has showVisibleLines() fill those near the
    // part in sight.
    m_lines.resize(m_shown.size());
    m_sight->follow();
    relayout();
}

// Makes the line only; the caller stores it in its slot, places it and then adds it to the row's
// view. The buttons capture the record and not the index, so they do not depend on the line's
// position.
std::unique_ptr<ItemListProject> LinkedRecordRow::makeLine(size_t i)
{
    Record *record = m_shown[i];
    auto line = std::make_unique<ItemListProject>();
    line->labelTitle()->setText(m_titles[i]);
    QObject::connect(line->buttonDelete(), &QAbstractButton::clicked, this,
                     [this, record] { removeRecord(record); });
    QObject::connect(line->buttonGoToItemDetail(), &QAbstractButton::clicked, this,
                     [this, record] { openRecord(record); });
    showImageOf(record, line->imageViewAvatar());
    // Hidden until hover() finds the pointer at the line's height, while editing.
    line->buttonDelete()->hide();
    // The arrow only in a panel's preview.
    line->buttonGoToItemDetail()->setVisible(!editing());
    return line;
}

// Needs a made line in slot i and frames laid out for the current set. Both buttons get the same
// frame, since the delete button serves editing and the arrow the preview.
void LinkedRecordRow::placeLine(size_t i)
{
    ItemListProject *line = m_lines[i].get();
    const LinkedRecordLayout::Line &f = m_frames.lines[i];
    line->labelTitle()->setGeometry(f.title.toRect());
    line->buttonDelete()->setGeometry(f.trailingButton.toRect());
    line->buttonGoToItemDetail()->setGeometry(f.trailingButton.toRect());
    line->seperator()->setGeometry(f.divider.toRect());
    line->seperator()->setVisible(f.divider.height() > 0);
    if (!line->imageViewAvatar()->isHidden())
        line->imageViewAvatar()->setGeometry(f.image.isNull() ? QRect() : f.image.toRect());
}

void LinkedRecordRow::relayout()
{
    const bool edit = editing();
    const qreal width = m_view ? m_view->width() : 0;
    // At least 1, so that wrapping has a width to work with even while the view is missing or too
    // narrow.
    const qreal titleWidth = std::max(LinkedRecordLayout::titleWidth(m_config.column, width), qreal(1));
    // Every title's height, for the row's, measured again only for a new set
    // or a new width (a panel lays the row out several times as it settles).
    // A Latin title that fits on one line is not laid out, which a long list
    // would pay for every line; other scripts may take a fallback font of
    // another height. A row not given a size yet (a panel being built) is
    // laid out a line a title for now: its first size measures them.
    const QFontMetricsF fm(QMFont::SFUIDisplayRegular14());
    const QRectF within(0, 0, titleWidth, 1e6);
    const bool sized = m_view && m_view->testAttribute(Qt::WA_Resized);
    if (!sized) {
        m_heights.assign(m_titles.size(),
                         fm.boundingRect(within, Qt::TextWordWrap, QStringLiteral("X")).height());
        // No title width equals -1, as it is at least 1, so the first pass with a real size
        // measures every title.
        m_heightsWidth = -1;
    } else if (m_heightsWidth != titleWidth || m_heights.size() != m_titles.size()) {
        const qreal oneLine = fm.boundingRect(within, Qt::TextWordWrap, QStringLiteral("X")).height();
        // Control characters such as a line break are below 0x20 and fail this test, so a title
        // holding one is measured in full, as is an empty title.
        const auto plainLatin = [](const QString &t) {
            return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) {
                return c.unicode() >= 0x20 && c.unicode() < 0x250;
            });
        };
        // An ASCII title fits without being shaped when its letters' own
        // advances, each widened by a quarter of the line height (far more
        // than kerning ever moves a letter), fit.
        const qreal slack = fm.height() / 4;
        // Each letter's widened advance is looked up once per pass; 0 means not yet, which no
        // filled entry can be because the slack is added. The index stays below 0x7f by the check
        // in surelyFits().
        std::array<qreal, 0x7f> letters{};
        const auto surelyFits = [&](const QString &t) {
            qreal sum = 0;
            for (QChar c : t) {
                const ushort u = c.unicode();
                if (u < 0x20 || u >= 0x7f)
                    return false;
                if (letters[u] == 0)
                    letters[u] = fm.horizontalAdvance(c) + slack;
                sum += letters[u];
            }
            return sum <= titleWidth;
        };
        // A title's advance does not depend on the row's width, so these values outlast a change
        // of width and are dropped only by rebuild(). While a panel is being resized, each title
        // is shaped for its advance at most once.
        if (m_advances.size() != m_titles.size())
            m_advances.assign(m_titles.size(), -1);
        m_heights.clear();
        m_heights.reserve(m_titles.size());
        for (size_t i = 0; i < m_titles.size(); ++i) {
            const QString &title = m_titles[i];
            bool fits = false;
            if (plainLatin(title)) {
                if (surelyFits(title)) {
                    fits = true;
                } else {
                    if (m_advances[i] < 0)
                        m_advances[i] = fm.horizontalAdvance(title);
                    fits = m_advances[i] <= titleWidth;
                }
            }
            // A title that does not fit, or whose script may need another font, is wrapped for its
            // true height.
            m_heights.push_back(fits ? oneLine : fm.boundingRect(within, Qt::TextWordWrap, title).height());
        }
        m_heightsWidth = titleWidth;
    }
    m_frameWidth = width;
    // Fitted before the layout, which takes the button's width as an input.
    m_popUp->sizeToFitMax(231);
    m_frames = LinkedRecordLayout::layout(m_config.column, edit, width, m_heights, m_popUp->width());
    m_caption->setVisible(m_frames.showsCaption);
    m_caption->setGeometry(m_frames.caption.toRect());
    // Lines already made are moved here, because showVisibleLines() places only those it makes
    // itself.
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i])
            placeLine(i);
    showVisibleLines();
    m_popUp->setVisible(m_frames.showsButton);
    if (m_frames.showsButton)
        m_popUp->setGeometry(m_frames.button.toRect());
    // Sent on every pass, even when the height is the same as before.
    emit heightChanged(m_frames.height);
}

// Compares with the width of the last layout, which starts at -1, so the first call lays the row
// out. At an unchanged width nothing is measured and heightChanged is not sent.
void LinkedRecordRow::fitWidth()
{
    if (!m_view || m_view->width() != m_frameWidth)
        relayout();
}

size_t LinkedRecordRow::madeLines() const
{
    return size_t(std::count_if(m_lines.begin(), m_lines.end(), [](const auto &l) { return bool(l); }));
}

// Lines are made within one margin of the part in sight and dropped beyond two. One that lies
// between the two keeps its state, so scrolling back and forth over the edge does not make and
// drop it again and again.
void LinkedRecordRow::showVisibleLines()
{
    if (m_frames.lines.size() != m_lines.size())
        return; // laid out for another set: rebuild places them
    const auto [top, bottom] = ViewInSight::band(m_view);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const QRectF &title = m_frames.lines[i].title;
        const QRectF &divider = m_frames.lines[i].divider;
        // Subtracting 13 undoes the gap the layout puts above a title and gives the line's top: a
        // second title at 53 belongs to a line that starts at 40.
        const bool near = divider.bottom() >= top - kLineMargin && title.top() - 13 <= bottom + kLineMargin;
        if (near && !m_lines[i]) {
            m_lines[i] = makeLine(i);
            placeLine(i);
            m_lines[i]->addFromSuperview(m_view);
        } else if (!near && m_lines[i]) {
            // Far out of sight: dropped, made again when it comes back.
            const bool farAway =
                divider.bottom() < top - 2 * kLineMargin || title.top() - 13 > bottom + 2 * kLineMargin;
            if (farAway)
                m_lines[i].reset();
        }
    }
}

std::vector<QWidget *> LinkedRecordRow::deleteButtons() const
{
    std::vector<QWidget *> out;
    for (const auto &line : m_lines)
        if (line)
            out.push_back(line->buttonDelete());
    return out;
}

// Each item carries the identifier that toPopUpSelected() later turns back into a record. Deleted
// projects are left out by sorted().
QList<PickItem> LinkedRecordRow::projectPickItems()
{
    std::vector<Record *> projects;
    for (EntityProject *p : DBWorker::allProjects())
        projects.push_back(p);
    QList<PickItem> items;
    for (Record *r : sorted(PickListKind::Project, projects)) {
        const QString title = static_cast<EntityProject *>(r)->title();
        items.append({QVariant(DBWorker::getIdFromObject(r)), title, title.toLower(), std::nullopt});
    }
    return items;
}

void LinkedRecordRow::registerProjectLoader()
{
    PickListLoaders::set(PickListKind::Project, &LinkedRecordRow::projectPickItems);
}

void LinkedRecordRow::hover(const QPoint &globalPos)
{
    if (!editing())
        return;
    // Only lines made now have a button to go through. Just the pointer's height is tested,
    // measured from the button's top, so the pointer need not be over the button itself.
    for (QWidget *button : deleteButtons()) {
        const QPoint local = button->mapFromGlobal(globalPos);
        button->setVisible(FieldHelpers::deleteButtonVisibleAt(local.y(), 0, button->height()));
    }
}

// Takes the record out of the set without deleting it. Both callbacks are needed, the one to read
// the current set and the other to hand back the shortened one; without either, nothing changes.
void LinkedRecordRow::removeRecord(Record *record)
{
    if (!record || record->isDeleted() || !m_get || !m_set)
        return;
    std::vector<Record *> set = m_get();
    std::erase(set, record);
    m_set(set);
    rebuild();
}

void LinkedRecordRow::openRecord(Record *record)
{
    if (record && !record->isDeleted() && m_open)
        m_open(record);
}

// Reads the set afresh at each press, so the marks in the list match what the host holds now and
// not what was last shown.
void LinkedRecordRow::toPopUpMouseDown(QMPopUp *popUp)
{
    QList<QVariant> selected;
    for (Record *r : m_get ? m_get() : std::vector<Record *>())
        if (r && !r->isDeleted())
            selected << QVariant(DBWorker::getIdFromObject(r));
    popUp->setSelectedItems(selected);
}

// The selection replaces the whole set and is not added to it: picking nothing empties it. An
// identifier whose record is gone or deleted in the meantime is skipped.
void LinkedRecordRow::toPopUpSelected(QMPopUp *popUp, const QList<QVariant> &selected)
{
    popUp->closePopover();
    std::vector<Record *> set;
    for (const QVariant &id : selected)
        if (Record *r = DBWorker::getObjectFromId(id.toString()); r && !r->isDeleted())
            set.push_back(r);
    if (m_set)
        m_set(set);
    rebuild();
}
