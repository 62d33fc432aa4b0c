/*
 * Reads an open new-contact window into JSON without changing it. newContactState() finds the
 * window with front(), lets cardOf() collect what the base class NewCardWindow offers, then adds
 * the contact's own values. Some of those come from the edit copy and some from the controls, so
 * the answer shows both what is stored in the copy and what is on screen.
 */
#include "NewCardProbe.h"

#include "cards/ImageViewSelected.h"
#include "cards/NewCardWindow.h"
#include "contacts/WindowNewContacts.h"
#include "platform/objectstore/Record.h"
#include "store/EditCopy.h"
#include "store/EntityCompany.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContacts.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/QMButton.h"
#include "uikit/rows/RowItemView.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPlainTextEdit>

namespace
{
// Callers pass geometry(), so x and y count from the widget's parent and not from the window.
QJsonArray rect(const QRect &r)
{
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

// Gives the first visible window of class T in Qt's list of top-level widgets, or null. Hidden
// windows of the class are passed over.
template <class T> T *front()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<T *>(w); window && window->isVisible())
            return window;
    return nullptr;
}

// A null variant becomes JSON null and not "", so an attribute without a value can be told from
// one with an empty text.
QJsonValue text(const EditCopy &copy, int attr)
{
    const QVariant v = copy.value(attr);
    return v.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(v.toString());
}

// What every card window shows: rows, Save, sections, linked lines, photo.
QJsonObject cardOf(NewCardWindow *w)
{
    QJsonArray rows;
    for (RowItemView *r : w->stackedRows())
        rows.append(QJsonObject{{QStringLiteral("tag"), r->stringTag()},
                                {QStringLiteral("height"), r->height()},
                                {QStringLiteral("y"), r->y()}});
    QJsonObject out{{QStringLiteral("rows"), rows},
                    {QStringLiteral("saveEnabled"), w->buttonSave()->isEnabled()},
                    {QStringLiteral("well"), w->imageViewAvatar()->imageName()}};
    // Indexed by section number: the names must keep the order of CardSections::Section, and there
    // must be one for each of the kSectionCount sections, or the loop below files rows under a
    // wrong key or reads past the end.
    const char *names[] = {"phones", "emails", "urls", "addresses"};
    for (int s = 0; s < CardSections::kSectionCount; ++s) {
        const auto section = CardSections::Section(s);
        QJsonArray items;
        if (section == CardSections::Addresses) {
            for (const auto &r : w->sections().addressRows()) {
                // Empty fields keep their place between the bars, so each part can be told by its
                // position: "Main St 1", "" and "Berlin" give "Main St 1||Berlin".
                QStringList parts;
                for (QPlainTextEdit *f : r->fields())
                    parts << f->toPlainText();
                // An address has several fields, but the frame is that of the first street field
                // alone.
                items.append(QJsonObject{{QStringLiteral("type"), r->popupButtonTitle()->title()},
                                         {QStringLiteral("value"), parts.join(QLatin1Char('|'))},
                                         {QStringLiteral("frame"), rect(r->textFieldStreet1()->geometry())}});
            }
        } else {
            for (const auto &r : w->sections().itemRows(section))
                items.append(QJsonObject{{QStringLiteral("type"), r->popupButtonTitle()->title()},
                                         {QStringLiteral("value"), r->textFieldTitle()->text()},
                                         {QStringLiteral("frame"), rect(r->textFieldTitle()->geometry())}});
        }
        out.insert(QLatin1String(names[s]), items);
    }
    QJsonArray lines;
    // Attribute 0 is read through the Record base class, so linked records of different kinds need
    // no cast here.
    for (Record *r : w->linkedRow().shown())
        lines.append(r->text(0));
    out.insert(QStringLiteral("linked"), lines);
    return out;
}
} // namespace

QJsonValue NewCardProbe::newContactState()
{
    WindowNewContacts *w = front<WindowNewContacts>();
    if (!w)
        return QJsonValue(QJsonValue::Null);
    QJsonObject out = cardOf(w);
    const EditCopy &copy = w->copy();
    out.insert(QStringLiteral("photoName"), text(copy, EntityContacts::Attr::photoName));
    out.insert(QStringLiteral("firstName"), text(copy, EntityContacts::Attr::firstName));
    out.insert(QStringLiteral("lastName"), text(copy, EntityContacts::Attr::lastName));
    // Only the day is reported: a birthday held as 4 May 1990, 12:00 gives "1990-05-04".
    const QVariant birthday = copy.value(EntityContacts::Attr::birthday);
    out.insert(QStringLiteral("birthday"), birthday.isNull() ? QJsonValue(QJsonValue::Null)
                                                             : QJsonValue(birthday.toDateTime().date().toString(Qt::ISODate)));
    // Both relationships may be unset; toOne() then gives null, which is passed on as JSON null.
    // The job title is the title of the contact's category record.
    Record *company = copy.toOne(EntityContacts::Rel::company);
    Record *category = copy.toOne(EntityContacts::Rel::contactCategory);
    out.insert(QStringLiteral("company"), company ? QJsonValue(company->text(EntityCompany::Attr::title))
                                                  : QJsonValue(QJsonValue::Null));
    out.insert(QStringLiteral("jobTitle"), category ? QJsonValue(category->text(EntityContactCategory::Attr::title))
                                                    : QJsonValue(QJsonValue::Null));
    // These two are the choices the pop-ups offer, while "jobTitle" and "company" above are what
    // the copy holds.
    out.insert(QStringLiteral("jobTitles"), QJsonArray::fromStringList(w->popUpButtonJobTitle()->items()));
    out.insert(QStringLiteral("companies"), QJsonArray::fromStringList(w->popUpButtonCompany()->items()));
    // The text as the picker shows it, next to the ISO date taken from the copy.
    out.insert(QStringLiteral("birthdayText"), w->datePickerBirthday()->text());
    out.insert(QStringLiteral("nameFrames"), QJsonArray{rect(w->textFieldFirstName()->geometry()),
                                                        rect(w->textFieldLastName()->geometry())});
    return out;
}

QJsonValue NewCardProbe::newCompanyState()
{
    return QJsonValue(QJsonValue::Null);
}
