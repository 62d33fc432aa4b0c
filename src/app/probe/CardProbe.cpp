/*
 * Puts up a card window over an edit copy of a contact or company, with steps to open it, paste
 * into it or double-click in it, and reports its content as JSON. Edits go to the copy and to a
 * pending photo; the Done button writes the photo, applies the copy, saves and reloads the card.
 * At most one such window is tracked, through a guarded pointer that becomes null when the window
 * is destroyed. Paste and double-click find their target by object name in any visible window, not
 * just in the card.
 */
#include "CardProbe.h"

#include "cards/CardPhoto.h"
#include "cards/CardSections.h"
#include "cards/ContactItemView.h"
#include "cards/ImageViewSelected.h"
#include "cards/LinkedRecordRow.h"
#include "store/DBWorker.h"
#include "store/EditCopy.h"
#include "store/EntityAddressType.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityEmailType.h"
#include "store/EntityPhoneType.h"
#include "store/EntityURLType.h"
#include "store/IcloudManager.h"
#include "store/PhotoReader.h"
#include "store/StoreEntity.h"
#include "store/StoreStacks.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace
{
// A vector of derived pointers does not convert to a vector of base pointers, so the pointers are
// copied one by one; the records themselves are not.
template <typename T> std::vector<Record *> records(const std::vector<T *> &typed)
{
    return std::vector<Record *>(typed.begin(), typed.end());
}

QJsonArray rect(const QRect &r)
{
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

// A card as the editors will hold it: an edit copy of the record, the
// sections and linked row over it, the photo rules; Done applies and saves.
class StandIn : public QWidget
{
public:
    // The order matters: the name fixes company and the profile, these fix the record and the
    // photo attribute, and the copy must exist before the well, the sections and the linked row,
    // whose callbacks read and write it. reload comes last because it uses all of them.
    StandIn(const QString &profileName, bool editing) : profileName(profileName)
    {
        setObjectName(QStringLiteral("cardWindow"));
        setWindowTitle(QStringLiteral("Card"));
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        setMouseTracking(true);

        // True for both "company" and "companyWindow".
        company = profileName.startsWith(QLatin1String("company"));
        const CardProfile profile = profileName == QLatin1String("window")    ? CardProfile::contactWindow()
                                    : profileName == QLatin1String("company") ? CardProfile::companyPanel()
                                    : profileName == QLatin1String("companyWindow")
                                        ? CardProfile::companyWindow()
                                        : CardProfile::contactPanel();
        // A profile that is always editing overrides the caller's wish for a preview.
        this->editing = editing || profile.alwaysEditing;
        ObjectStore *store = StoreStacks::managedObjectContext();
        Record *record = nullptr;
        // Profiles that are always editing start with a new record. The others show the first
        // stored contact or company, and fall back to a new one when the store has none.
        if (store && !profile.alwaysEditing) {
            if (company && !store->all<EntityCompany>().empty())
                record = *store->all<EntityCompany>().begin();
            if (!company && !store->all<EntityContacts>().empty())
                record = *store->all<EntityContacts>().begin();
        }
        copy = record ? std::make_unique<EditCopy>(record)
                      : std::make_unique<EditCopy>(store,
                                                   company ? StoreEntity::Company : StoreEntity::Contacts);
        photoAttr = company ? int(EntityCompany::Attr::photoName) : int(EntityContacts::Attr::photoName);

        well = new ImageViewSelected(this);
        well->setObjectName(QStringLiteral("photoWell"));
        well->setGeometry(QRectF(profile.wellX, 14, 60, 60).toRect());
        well->setImageNamed(profile.alwaysEditing ? QStringLiteral("add_photo")
                            : company             ? QStringLiteral("nophoto-company_info")
                                                  : QStringLiteral("nophoto-contact_info"));
        // The placeholder set above stays when the record's photo cannot be delivered, as a null
        // image is ignored. The size asked for is twice the side of the well.
        PhotoReader::shared().show(well, copy->text(photoAttr), QSize(120, 120), [this](const QImage &photo) {
            if (!photo.isNull())
                well->setImage(photo);
        });
        well->setEditable(this->editing);
        photo_.load(copy->text(photoAttr));
        // A newly chosen photo changes only the name in the copy; the stored record keeps its old
        // one until Done.
        photo_.bindWell(well, [this](const QString &name) { copy->setValue(photoAttr, name); });

        done = new QPushButton(QStringLiteral("Done"), this);
        done->setObjectName(QStringLiteral("cardDone"));
        QObject::connect(done, &QPushButton::clicked, this, [this] { saveCard(); });

        // One host widget for each section, in the order of CardSections::Section, which placeRows
        // relies on when it indexes this array.
        for (int i = 0; i < 4; ++i)
            views[size_t(i)] = new QWidget(this);
        linkedView = new QWidget(this);
        chipsView = new QWidget(this);
        // Pointer moves over the rows reach the card's hover pass.
        for (QWidget *v : views)
            v->setMouseTracking(true);
        linkedView->setMouseTracking(true);
        sections = std::make_unique<CardSections>(profile, company ? CardSections::companyRelations()
                                                                   : CardSections::contactRelations());
        sections->setViews(views, this);
        sections->setTypes(records(DBWorker::allPhoneType()), records(DBWorker::allEmailType()),
                           records(DBWorker::allURLType()), records(DBWorker::allAddressType()));
        // A section that grows or shrinks moves everything below it, so the whole column is
        // stacked again.
        QObject::connect(sections.get(), &CardSections::heightChanged, this, [this] { placeRows(); });

        LinkedRecordRow::Config config =
            company ? (profile.alwaysEditing ? LinkedRecordRow::Config::companyWindow()
                                             : LinkedRecordRow::Config::companyPanel())
                    : (profile.alwaysEditing ? LinkedRecordRow::Config::contactWindow()
                                             : LinkedRecordRow::Config::contactPanel());
        linked = std::make_unique<LinkedRecordRow>(config, linkedView);
        const int rel = company ? int(EntityCompany::Rel::contact) : int(EntityContacts::Rel::project);
        // The linked row reads and writes the relation through the copy, so added or removed links
        // stay pending until Done applies them.
        linked->setRecords([this, rel] { return copy->toMany(rel); },
                           [this, rel](std::vector<Record *> set) { copy->setToMany(rel, set); });
        linked->setEditing(this->editing);
        QObject::connect(linked.get(), &LinkedRecordRow::heightChanged, this, [this] { placeRows(); });

        resize(560, 700);
        reload();
    }

    void reload()
    {
        // The hosts get their width before the content is loaded, so the rows are laid out for the
        // real width. The height of 40 is provisional; placeRows sets the final one.
        for (QWidget *v : views)
            v->resize(width(), 40);
        linkedView->resize(width(), 40);
        sections->load(copy.get(), editing);
        linked->rebuild();
        // Destroys the old chips, which also takes them out of chipsView, before new ones are made
        // for the current contacts.
        chips.clear();
        if (ObjectStore *store = StoreStacks::managedObjectContext()) {
            const auto all = store->all<EntityContacts>();
            // Runs parallel to the contacts: frames[i] is the place of all[i], so there must be
            // one frame for each contact.
            const std::vector<QRect> frames = ContactItemView::gridFrames(int(all.size()), width());
            for (size_t i = 0; i < all.size(); ++i) {
                auto chip = std::make_unique<ContactItemView>(all[i], chipsView);
                chip->setFrame(frames[i]);
                chip->setEditMode(editing);
                chip->show();
                chips.push_back(std::move(chip));
            }
            chipsView->resize(width(), ContactItemView::gridHeight(int(all.size()), width()));
        }
        placeRows();
    }

    void placeRows()
    {
        done->setGeometry(width() - 90, 10, 70, 24);
        // The rows begin under the well, which ends at 14 + 60 = 74. Section heights of 40, 30, 0
        // and 60 put the sections at 88, 128, 158 and 158, and the linked row at 218; if that is
        // 24 high, the chips start at 252.
        int y = 88;
        for (int i = 0; i < 4; ++i) {
            // Rounded once and used for both the height and the next y, so neighbouring rows
            // neither overlap nor leave a gap.
            const int h = qRound(sections->height(CardSections::Section(i)));
            views[size_t(i)]->setGeometry(0, y, width(), h);
            y += h;
        }
        const int lh = qRound(linked->height());
        linkedView->setGeometry(0, y, width(), lh);
        y += lh + 10;
        chipsView->move(0, y);
    }

    void saveCard()
    {
        // The photo is written first because its final name has to be in the copy before the copy
        // is applied.
        const CardPhoto::Written written = photo_.writePending(copy->text(photoAttr));
        copy->setValue(photoAttr, written.name);
        if (!copy->apply())
            return;
        if (!DBWorker::saveContext().ok())
            return;
        // Runs only after a successful save. Both early returns leave the replaced photo alone,
        // since the stored record may still refer to it.
        photo_.removeReplaced(written.name);
        reload();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        QWidget::mouseMoveEvent(event);
        // Passed on in screen coordinates, because the rows sit in child widgets with their own
        // origins.
        linked->hover(event->globalPosition().toPoint());
        sections->hover(event->globalPosition().toPoint());
    }

    QString profileName;
    bool company = false;
    bool editing = true;
    // A number from either the company's or the contact's attribute list, so it has meaning only
    // together with company.
    int photoAttr = 0;
    // Declared before sections and linked, which use it: members are destroyed in reverse order,
    // so the copy outlives both.
    std::unique_ptr<EditCopy> copy;
    ImageViewSelected *well = nullptr;
    QPushButton *done = nullptr;
    CardPhoto photo_;
    std::array<QWidget *, 4> views{};
    QWidget *linkedView = nullptr;
    QWidget *chipsView = nullptr;
    std::unique_ptr<CardSections> sections;
    std::unique_ptr<LinkedRecordRow> linked;
    // The vector owns the chips although chipsView is their parent. It is destroyed before the
    // base class deletes the child widgets, and each chip leaves its parent on destruction, so
    // none is deleted twice.
    std::vector<std::unique_ptr<ContactItemView>> chips;
};

// The guarded pointer resets itself whether the window is deleted by open or by being closed.
QPointer<StandIn> &standIn()
{
    static QPointer<StandIn> window;
    return window;
}

// Tests each visible window's own name before its children, and skips hidden matches, so a hidden
// widget with the same name does not block a visible one.
QWidget *visibleWidget(const QString &name)
{
    for (QWidget *tl : QApplication::topLevelWidgets()) {
        if (!tl->isVisible())
            continue;
        if (tl->objectName() == name)
            return tl;
        for (QWidget *child : tl->findChildren<QWidget *>(name))
            if (child->isVisible())
                return child;
    }
    return nullptr;
}
} // namespace

bool CardProbe::open(const QString &how)
{
    // "company:preview" is a profile and a mode; ":preview" falls back to the contact panel. Any
    // second part other than "preview", or none, means editing.
    const QStringList parts = how.split(QLatin1Char(':'));
    const QString profile = parts.value(0).isEmpty() ? QStringLiteral("panel") : parts.value(0);
    if (!QStringList{"panel", "window", "company", "companyWindow"}.contains(profile))
        return false;
    // The old window goes before the new one is built. An unknown profile has already returned by
    // now, so it leaves the open card in place.
    delete standIn();
    standIn() = new StandIn(profile, parts.value(1) != QLatin1String("preview"));
    standIn()->setAttribute(Qt::WA_DeleteOnClose);
    standIn()->show();
    standIn()->raise();
    return true;
}

bool CardProbe::paste(const QString &name, const QString &file)
{
    QWidget *target = visibleWidget(name);
    if (!target || !QFileInfo::exists(file))
        return false;
    auto *data = new QMimeData;
    // Made absolute, because a relative path would depend on the working directory of whoever
    // reads the URL.
    data->setUrls({QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())});
    // The clipboard takes ownership of the data, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(data);
    QApplication::setActiveWindow(target->window());
    target->setFocus();
    if (auto *well = qobject_cast<ImageViewSelected *>(target)) {
        // The picture is read off the UI thread: the step ends once it came.
        well->paste();
        // The wait runs the event loop, during which the well may be destroyed; the guarded
        // pointer notices that and ends the wait. After 60 seconds of a busy well the step fails.
        const bool came = QTest::qWaitFor(
            [well = QPointer<ImageViewSelected>(well)] { return !well || !well->isBusy(); }, 60000);
        if (!came)
            return false;
    } else
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    return true;
}

bool CardProbe::doubleClick(const QString &name)
{
    QWidget *target = visibleWidget(name);
    if (!target)
        return false;
    QTest::mouseDClick(target, Qt::LeftButton, {}, target->rect().center());
    return true;
}

QJsonValue CardProbe::images()
{
    QJsonArray out;
    const QDir folder(IcloudManager::imageUrl());
    // Sorted by name, so two reports can be compared entry by entry. A folder that does not exist
    // gives an empty array.
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        out.append(
            QJsonObject{{QStringLiteral("name"), file.fileName()}, {QStringLiteral("size"), file.size()}});
    return out;
}

QJsonValue CardProbe::card()
{
    StandIn *w = standIn();
    // Null both when no card was opened and when it is hidden.
    if (!w || !w->isVisible())
        return QJsonValue(QJsonValue::Null);
    QJsonObject out{{QStringLiteral("profile"), w->profileName},
                    {QStringLiteral("editing"), w->editing},
                    {QStringLiteral("photoName"), w->copy->text(w->photoAttr)},
                    {QStringLiteral("well"), w->well->imageName()}};
    const char *names[] = {"phones", "emails", "urls", "addresses"};
    for (int s = 0; s < CardSections::kSectionCount; ++s) {
        const auto section = CardSections::Section(s);
        QJsonArray rows;
        if (section == CardSections::Addresses) {
            // The frame of an address is that of its first street field only, relative to the
            // field's parent. "delete" uses isHidden, which reports the button's own setting even
            // when a parent widget is not on show.
            for (const auto &r : w->sections->addressRows()) {
                QStringList parts;
                for (QPlainTextEdit *f : r->fields())
                    parts << f->toPlainText();
                rows.append(QJsonObject{{QStringLiteral("type"), r->popupButtonTitle()->title()},
                                        {QStringLiteral("value"), parts.join(QLatin1Char('|'))},
                                        {QStringLiteral("frame"), rect(r->textFieldStreet1()->geometry())},
                                        {QStringLiteral("delete"), !r->buttonDelete()->isHidden()}});
            }
        } else {
            for (const auto &r : w->sections->itemRows(section))
                rows.append(QJsonObject{{QStringLiteral("type"), r->popupButtonTitle()->title()},
                                        {QStringLiteral("value"), r->textFieldTitle()->text()},
                                        {QStringLiteral("frame"), rect(r->textFieldTitle()->geometry())},
                                        {QStringLiteral("delete"), !r->buttonDelete()->isHidden()}});
        }
        out.insert(QLatin1String(names[s]),
                   QJsonObject{{QStringLiteral("height"), w->sections->height(section)},
                               {QStringLiteral("rows"), rows}});
    }
    QJsonArray lines;
    for (Record *r : w->linked->shown())
        lines.append(r->text(0));
    out.insert(QStringLiteral("linked"), QJsonObject{{QStringLiteral("height"), w->linked->height()},
                                                     {QStringLiteral("lines"), lines}});
    out.insert(QStringLiteral("chips"), int(w->chips.size()));
    return out;
}
