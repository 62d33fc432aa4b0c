/*
 * Reads the notes screens into JSON: the new-note window, the note panel and the notes list, each
 * looked up among the live widgets at the time of the call and null when not on show. The first
 * two share popUpState() and framesState(), so their pop-up and layout have the same shape in both
 * answers. prepareMenus() is the one function here that acts on the widgets; it has to run before
 * the command that uses the pop-up, so that the menu is filled by then.
 */
#include "NotesProbe.h"

#include "contacts/RecordListModel.h"
#include "notes_search/notes/DetailNonteViewController.h"
#include "notes_search/notes/NoteContactButton.h"
#include "notes_search/notes/NoteViewController.h"
#include "notes_search/notes/WindowAddNewNote.h"
#include "shell/main_window/MainWindowController.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/fields/Label.h"
#include "uikit/fields/QMButton.h"
#include "uikit/rows/ItemListProject.h"
#include "uikit/views/TableViewExtended.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace
{
// The layout works in floating point, and fractions are kept in the JSON numbers.
QJsonArray frame(const QRectF &r)
{
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

// "visible" is also false when the button itself is not hidden but a parent is; the other values
// are reported either way.
QJsonObject popUpState(const QMPopUpButton *popUp)
{
    return QJsonObject{{QStringLiteral("items"), QJsonArray::fromStringList(popUp->items())},
                       {QStringLiteral("selected"), popUp->selectIndex()},
                       {QStringLiteral("title"), popUp->title()},
                       {QStringLiteral("visible"), popUp->isVisible()},
                       {QStringLiteral("width"), popUp->width()}};
}

// The numbers come from the layout's own result and not from the geometry of the widgets.
QJsonObject framesState(const NoteLayout::Frames &f)
{
    return QJsonObject{{QStringLiteral("createDate"), frame(f.createDate)},
                       {QStringLiteral("title"), frame(f.title)},
                       {QStringLiteral("popUp"), frame(f.popUp)},
                       {QStringLiteral("avatar"), frame(f.avatar)},
                       {QStringLiteral("name"), frame(f.name)},
                       {QStringLiteral("goTo"), frame(f.goTo)},
                       {QStringLiteral("detail"), frame(f.detail)},
                       {QStringLiteral("documentHeight"), f.documentHeight}};
}

// A default QJsonValue is JSON null, so a note without a contact gives null and not an empty name.
QJsonValue contactName(const EntityContacts *contact)
{
    return contact ? QJsonValue(contact->fullName()) : QJsonValue();
}
} // namespace

void NotesProbe::prepareMenus(const QString &verb, const QString &arg)
{
    // The name is the part before the first "=": choose with "@contact=Anna Berg" and grab-popup
    // with "contact=menu.png" both give "contact". Without the "@", choose leaves it empty, as do
    // other verbs.
    QString name;
    if (verb == QLatin1String("choose") && arg.startsWith(QLatin1Char('@')))
        name = arg.mid(1).section(QLatin1Char('='), 0, 0);
    else if (verb == QLatin1String("grab-popup"))
        name = arg.section(QLatin1Char('='), 0, 0);
    // Needed because findChildren() takes a null name as a match for every child, so any other
    // command would prepare all visible pop-ups.
    if (name.isEmpty())
        return;
    // Goes through all windows, since the name alone doesn't tell which editor is meant.
    // prepareMenu is an optional callback; buttons that have none are left as they are.
    for (QWidget *tl : QApplication::topLevelWidgets())
        for (QMPopUpButton *button : tl->findChildren<QMPopUpButton *>(name))
            if (button->isVisible() && button->prepareMenu)
                button->prepareMenu();
}

QJsonValue NotesProbe::newNoteState()
{
    for (QWidget *tl : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<WindowAddNewNote *>(tl);
        if (!window || !window->isVisible())
            continue;
        // "title" is the text in the field and "noteTitle" that of the note value behind it;
        // reporting both shows whether typing has reached the note.
        return QJsonObject{
            {QStringLiteral("title"), window->textFieldTitle()->toPlainText()},
            {QStringLiteral("detail"), window->textFieldDetail()->toPlainText()},
            {QStringLiteral("noteTitle"), window->noteTemp().title()},
            {QStringLiteral("noteContact"), contactName(window->noteTemp().contact())},
            {QStringLiteral("contactPopUp"), popUpState(window->popupButtonContact())},
            {QStringLiteral("saveEnabled"), window->buttonSave()->isEnabled()},
            {QStringLiteral("frames"), framesState(window->frames())},
        };
    }
    return QJsonValue();
}

QJsonValue NotesProbe::notePanelState(MainWindowController *main)
{
    if (!main)
        return QJsonValue();
    // Searches below the main window instead of asking the list on show, so a visible panel is
    // found whichever screen holds it.
    for (DetailNonteViewController *panel : main->findChildren<DetailNonteViewController *>()) {
        if (!panel->isVisible())
            continue;
        const ItemListProject &line = panel->contactPreview();
        // "contactLine" depends on the label being visible, so a text left in a hidden label is
        // not reported. "note" is null while the panel has no note.
        return QJsonObject{
            {QStringLiteral("note"), panel->note() ? QJsonValue(panel->note()->title()) : QJsonValue()},
            {QStringLiteral("editing"), panel->editing()},
            {QStringLiteral("emptied"), panel->isEmptied()},
            {QStringLiteral("buttonEdit"), panel->buttonEdit()->text()},
            {QStringLiteral("createDate"), panel->labelCreateDate()->text()},
            {QStringLiteral("title"), panel->textFieldTitle()->toPlainText()},
            {QStringLiteral("titleShown"), panel->viewTitle()->isVisible()},
            {QStringLiteral("detail"), panel->textFieldDetail()->toPlainText()},
            {QStringLiteral("contactLine"), line.labelTitle()->isVisible() ? QJsonValue(line.labelTitle()->text())
                                                                           : QJsonValue()},
            {QStringLiteral("contactPopUp"), popUpState(panel->popupButtonContact())},
            {QStringLiteral("frames"), framesState(panel->frames())},
        };
    }
    return QJsonValue();
}

QJsonValue NotesProbe::notesState(MainWindowController *main)
{
    auto *list = main ? qobject_cast<NoteViewController *>(main->listOnShow()) : nullptr;
    if (!list)
        return QJsonValue();
    QJsonArray rows;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        rows.append(list->model()->contentAt(row).title);
    // Row numbers counted from 0 and not titles: with rows "A", "B" and "C", a selection of [1]
    // means "B".
    QJsonArray selected;
    for (int row : list->table()->selectedRows())
        selected.append(row);
    // The panel on show may be of another class; the cast then gives null, and "panel" is null
    // just as for a note panel without a note.
    auto *panel = qobject_cast<DetailNonteViewController *>(list->shownPanel());
    return QJsonObject{
        {QStringLiteral("rows"), rows},
        {QStringLiteral("selected"), selected},
        {QStringLiteral("panel"), panel && panel->note() ? QJsonValue(panel->note()->title()) : QJsonValue()},
    };
}
