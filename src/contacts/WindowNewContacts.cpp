/*
 * Builds the card on which one new contact is entered and passes each change on to the edit copy
 * behind copy(). The constructor adds and stacks the rows, fills the pop-ups, calls
 * finishLoading() and only then lets the date picker report back. From there the names, the two
 * choices and the birthday reach the copy through their change handlers. A pop-up index is turned
 * into a record through the vector that filled the pop-up, so list and vector must be rebuilt
 * together. The title row is placed by calculation, repeated after typing, resizing and showing.
 */
#include "contacts/WindowNewContacts.h"

#include "cards/ImageViewSelected.h"
#include "platform/Localization.h"
#include "shell/main_window/ScreenHost.h"
#include "store/DBWorker.h"
#include "store/EditCopy.h"
#include "store/EntityCompany.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContacts.h"
#include "store/StoreEntity.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/rows/EditorTextField.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>

namespace
{
// The base constructor can't reach this class's overrides, because virtual calls made there stop
// at the base. What it needs to know about contacts therefore travels in this value.
NewCardWindow::Spec contactSpec()
{
    NewCardWindow::Spec spec;
    spec.objectName = "windowNewContacts";
    spec.title = "New Contact";
    spec.entityIndex = StoreEntity::Contacts;
    spec.photoAttr = EntityContacts::Attr::photoName;
    spec.profile = CardProfile::contactWindow();
    spec.relations = CardSections::contactRelations();
    spec.linked = LinkedRecordRow::Config::contactWindow();
    spec.linkedRel = EntityContacts::Rel::project;
    spec.notification = "CoreDataAddNewContact";
    return spec;
}

// A name measured as its field wraps it; a trailing line break counts as
// a line of its own.
QSizeF measuredName(const QPlainTextEdit *field, qreal width)
{
    QString text = field->toPlainText();
    // An empty field takes the size of its placeholder, so the prompt has room before anything is
    // typed.
    if (text.isEmpty())
        text = field->placeholderText();
    if (text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char(' ');
    const QFontMetricsF fm(field->font());
    // The width is kept at 1 or more, since a row not yet laid out can yield nothing usable. The
    // height of 1e6 leaves the text free to grow downwards, and wrapping anywhere breaks even a
    // long name without spaces.
    return fm.boundingRect(QRectF(0, 0, std::max(width, qreal(1)), 1e6), Qt::TextWrapAnywhere, text).size();
}
} // namespace

// Only stores the maker; a window is created when the maker runs. It has no parent and is
// registered with ScreenHost before the caller receives it.
void WindowNewContacts::install()
{
    ToolBarWindows::setMaker(ToolBarCommand::NewContact, [] {
        auto *window = new WindowNewContacts;
        ScreenHost::registerWindow(window);
        return window;
    });
}

WindowNewContacts::WindowNewContacts(QWidget *parent) : NewCardWindow(contactSpec(), parent)
{
    // One size: the window manager offers no maximise.
    setFixedSize(size());
    m_rowTitle = addRow(1, "Title", 88, "rowTitle");
    RowItemView *rowJobTitle = addRow(2, "JobTitle", 40, "rowJobTitle");
    RowItemView *rowCompany = addRow(3, "Company", 40, "rowCompany");
    RowItemView *rowPhones = addRow(4, "Phones", 40, "rowPhones");
    RowItemView *rowEmails = addRow(5, "Emails", 40, "rowEmails");
    RowItemView *rowAddress = addRow(6, "Address", 80, "rowAddress");
    RowItemView *rowURLs = addRow(7, "URLs", 40, "rowURLs");
    RowItemView *rowBirthday = addRow(8, "Birthday", 40, "rowBirthday");
    RowItemView *rowProject = addRow(9, "Project", 40, "rowProject");
    rowProject->setDrawLine(false);
    // On screen the addresses come before the e-mails.
    stackRows({m_rowTitle, rowJobTitle, rowCompany, rowPhones, rowAddress, rowEmails, rowURLs, rowBirthday,
               rowProject});

    // The title row: photo well and the two names, placed by measurement.
    imageViewAvatar()->setParent(m_rowTitle);
    m_textFieldFirstName = EditorTextField::make(m_rowTitle, "textFieldFirstName", QMLocalized("First Name"));
    m_textFieldLastName = EditorTextField::make(m_rowTitle, "textFieldLastName", QMLocalized("Last Name"));
    setTabOrder(m_textFieldFirstName, m_textFieldLastName);
    // nameChanged() reads both fields whichever one was edited, so both must exist before either
    // signal can fire.
    connect(m_textFieldFirstName, &QPlainTextEdit::textChanged, this,
            [this] { nameChanged(m_textFieldFirstName, EntityContacts::Attr::firstName); });
    connect(m_textFieldLastName, &QPlainTextEdit::textChanged, this,
            [this] { nameChanged(m_textFieldLastName, EntityContacts::Attr::lastName); });

    // The three single-value rows.
    m_popUpButtonJobTitle = new QMPopUpButton(rowJobTitle);
    m_popUpButtonJobTitle->setObjectName(QStringLiteral("popUpButtonJobTitle"));
    m_popUpButtonJobTitle->setActionSelectedIndex([this](int index) { changePopUpButtonCategory(index); });
    m_buttonDeleteJobTitle = makeDeleteButton(rowJobTitle, "buttonDeleteJobTitle");
    addItemsTo(rowJobTitle, makeCaption(rowJobTitle, "labelJobTitle", QMLocalized("Job Title")),
               m_popUpButtonJobTitle, m_buttonDeleteJobTitle, true);

    m_popUpButtonCompany = new QMPopUpButton(rowCompany);
    m_popUpButtonCompany->setObjectName(QStringLiteral("popUpButtonCompany"));
    m_popUpButtonCompany->setActionSelectedIndex([this](int index) { changePopUpButtonCompany(index); });
    m_buttonDeleteCompany = makeDeleteButton(rowCompany, "buttonDeleteCompany");
    addItemsTo(rowCompany, makeCaption(rowCompany, "labelCompany", QMLocalized("Company")), m_popUpButtonCompany,
               m_buttonDeleteCompany, true);

    m_datePickerBirthday = new DatePicker(rowBirthday);
    m_datePickerBirthday->setObjectName(QStringLiteral("datePickerBirthday"));
    m_datePickerBirthday->setShowClock(false);
    m_datePickerBirthday->setDatePickerElements(DatePicker::ElementsDate);
    m_datePickerBirthday->setMinimumWidth(120);
    m_buttonDeleteBirthday = makeDeleteButton(rowBirthday, "buttonDeleteBirthday");
    addItemsTo(rowBirthday, makeCaption(rowBirthday, "labelBirthday", QMLocalized("Birthday")),
               m_datePickerBirthday, m_buttonDeleteBirthday, false);

    // The buttons come as plain widgets and the cast is unchecked, so ownDeleteButtons() may hold
    // nothing but QAbstractButton objects. The last branch takes whatever is left: a further
    // button added to that list would clear the birthday unless it gets a branch of its own.
    for (QWidget *button : ownDeleteButtons()) {
        auto *b = static_cast<QAbstractButton *>(button);
        if (button == m_buttonDeleteJobTitle)
            connect(b, &QAbstractButton::clicked, this, &WindowNewContacts::clickButtonDeleteCategory);
        else if (button == m_buttonDeleteCompany)
            connect(b, &QAbstractButton::clicked, this, &WindowNewContacts::clickButtonDeleteCompany);
        else
            connect(b, &QAbstractButton::clicked, this, &WindowNewContacts::clickButtonDeleteBirthday);
    }

    // All five arguments have the same type, so the compiler won't notice if two are swapped.
    // Their order is not the order on screen.
    setSectionRows(rowPhones, rowEmails, rowURLs, rowAddress, rowProject);
    // An invalid QDateTime stands for "no birthday" throughout this class.
    m_datePickerBirthday->setDateValue(QDateTime());
    setDataPopupButtonCategory();
    setDataPopupButtonCompany();
    finishLoading();
    // Set after the empty date and finishLoading(), so the picker can't call into this window
    // while it is still being filled.
    m_datePickerBirthday->setDelegatePicker(this);
    setFrameAvatarAndFLName();
    m_textFieldFirstName->setFocus();
}

// The picker is a child widget, and QWidget deletes its children only in its own destructor, after
// this class's part of the object is gone. Clearing the delegate keeps the picker from calling
// into that part.
WindowNewContacts::~WindowNewContacts()
{
    if (m_datePickerBirthday)
        m_datePickerBirthday->setDelegatePicker(nullptr);
}

// Lines up caption, control and delete button from the left. popUp changes nothing but the gap
// after the caption: 5 for a pop-up, 10 for the date picker.
void WindowNewContacts::addItemsTo(RowItemView *row, QWidget *label, QWidget *view, QWidget *button, bool popUp)
{
    row->setMaximumWidth(700);
    auto *h = new QHBoxLayout(row);
    h->setSpacing(0);
    h->setContentsMargins(50, 8, 10, 8);
    h->addWidget(label, 0, Qt::AlignVCenter);
    h->addSpacing(popUp ? 5 : 10);
    // The rows passed in are added with 40; the margins of 8 above and below leave exactly these
    // 24.
    view->setFixedHeight(24);
    h->addWidget(view, 0, Qt::AlignVCenter);
    h->addSpacing(10);
    h->addWidget(button, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which keeps the delete button beside its control instead
    // of at the far edge.
    h->addStretch(1);
}

// ---------------------------------------------------------------- title

void WindowNewContacts::nameChanged(QPlainTextEdit *field, int attr)
{
    // One filled name is enough for Save. This is the opposite of nameEmpty(), so the two
    // conditions must change together.
    setSaveEnabled(!m_textFieldFirstName->toPlainText().isEmpty() ||
                   !m_textFieldLastName->toPlainText().isEmpty());
    const QString text = field->toPlainText();
    // A cleared field is stored as null, not as an empty string, and trimNames() relies on that to
    // skip it.
    copy().setValue(attr, text.isEmpty() ? QVariant() : QVariant(text));
    setFrameAvatarAndFLName();
}

// Measures both names at the width the title layout allows, lets CardLayout work out the frames
// and then applies them. It needs the title row and both fields to exist.
void WindowNewContacts::setFrameAvatarAndFLName()
{
    const qreal width = m_rowTitle->width();
    const qreal measure = CardLayout::titleMeasureWidth(width);
    const CardLayout::TitleFrames f =
        CardLayout::contactTitle(CardProfile::contactWindow(), true, QSizeF(), measuredName(m_textFieldFirstName, measure),
                                 measuredName(m_textFieldLastName, measure), width);
    imageViewAvatar()->setGeometry(f.well.toRect());
    // toAlignedRect() rounds outwards so that no measured text is cut off: a height of 20.4 from a
    // whole y becomes 21, where toRect() would give 20.
    m_textFieldFirstName->setGeometry(f.firstName.toAlignedRect());
    m_textFieldLastName->setGeometry(f.lastName.toAlignedRect());
    // A new height can lead back here through rowResized(). The row's height is not among the
    // inputs above, so the repeated run asks for the same height again.
    setRowHeight(m_rowTitle, f.height);
}

bool WindowNewContacts::nameEmpty() const
{
    return m_textFieldFirstName->toPlainText().isEmpty() && m_textFieldLastName->toPlainText().isEmpty();
}

void WindowNewContacts::focusName()
{
    m_textFieldFirstName->setFocus(Qt::OtherFocusReason);
}

// Works on the copy and leaves the fields as typed: " Ann " is stored as "Ann". Null values are
// skipped so that a missing name doesn't turn into an empty string.
void WindowNewContacts::trimNames()
{
    for (int attr : {int(EntityContacts::Attr::firstName), int(EntityContacts::Attr::lastName)})
        if (copy().isAttributeMarked(attr) && !copy().value(attr).isNull())
            copy().setValue(attr, copy().text(attr).trimmed());
}

// The constructor's connect loop calls this, so the three buttons must be made before it; until
// then the pointers are null.
std::vector<QWidget *> WindowNewContacts::ownDeleteButtons() const
{
    return {m_buttonDeleteJobTitle, m_buttonDeleteCompany, m_buttonDeleteBirthday};
}

// The wrapping of the names depends on the row's width, so the title is placed anew before the
// base class handles the resize.
void WindowNewContacts::rowResized(RowItemView *row)
{
    if (row == m_rowTitle)
        setFrameAvatarAndFLName();
    NewCardWindow::rowResized(row);
}

void WindowNewContacts::showEvent(QShowEvent *event)
{
    // The base class goes first; the names are then measured again, because the width used in the
    // constructor may not be the one shown.
    NewCardWindow::showEvent(event);
    setFrameAvatarAndFLName();
}

// ---------------------------------------------------------------- pop-ups

void WindowNewContacts::setDataPopupButtonCategory()
{
    // Kept as the key to the pop-up: "None" is item 0, so item n belongs to element n - 1. The
    // window doesn't delete these records.
    m_arrayCategoryData = DBWorker::allContactCategories(-1);
    PopUpContent content;
    content.items.push_back(PopUpItem::item(QMLocalized("None"), QMColor::colorNoneContact()));
    for (EntityContactCategory *c : m_arrayCategoryData)
        content.items.push_back(
            PopUpItem::item(Localization::localized(c->title()), QMColor::colorWithContactCategory(c)));
    content.selected = 0;
    m_popUpButtonJobTitle->setItemFont(QMFont::SFUIDisplayRegular14());
    m_popUpButtonJobTitle->setTitleFont(QMFont::SFUIDisplayRegular14());
    m_popUpButtonJobTitle->setContent(content);
    // Titles differ in width, so the row's layout has to ask for the size hint again.
    m_popUpButtonJobTitle->updateGeometry();
}

void WindowNewContacts::setDataPopupButtonCompany()
{
    m_arrayCompanyData = DBWorker::allCompany();
    PopUpContent content;
    content.items.push_back(PopUpItem::item(QMLocalized("None")));
    for (EntityCompany *c : m_arrayCompanyData)
        content.items.push_back(PopUpItem::item(Localization::localized(c->title())));
    // A refill falls back to "None"; choicesDropped() puts the copy's company back afterwards.
    content.selected = 0;
    m_popUpButtonCompany->setItemFont(QMFont::SFUIDisplayRegular14());
    m_popUpButtonCompany->setTitleFont(QMFont::SFUIDisplayRegular14());
    m_popUpButtonCompany->setContent(content);
    m_popUpButtonCompany->updateGeometry();
}

void WindowNewContacts::choicesDropped()
{
    // The list without the deleted company, the copy's choice selected.
    setDataPopupButtonCompany();
    // The company is looked up by pointer in the fresh list. If the copy has none, or it is no
    // longer listed, "None" stays selected.
    const Record *company = copy().toOne(EntityContacts::Rel::company);
    const auto it = std::find(m_arrayCompanyData.begin(), m_arrayCompanyData.end(), company);
    // One is added for "None": the company at position 0 is item 1.
    if (company && it != m_arrayCompanyData.end())
        m_popUpButtonCompany->setSelectIndex(int(it - m_arrayCompanyData.begin()) + 1);
}

// Index 0 and any index outside the list clear the relation. With three categories, 1 to 3 give
// elements 0 to 2, while 0 and 4 give null.
void WindowNewContacts::changePopUpButtonCategory(int index)
{
    EntityContactCategory *category = nullptr;
    if (index >= 1 && index <= int(m_arrayCategoryData.size()))
        category = m_arrayCategoryData[size_t(index - 1)];
    copy().setToOne(EntityContacts::Rel::contactCategory, category);
    m_popUpButtonJobTitle->updateGeometry();
}

// The index counts in the list as last filled; after choicesDropped() the same number can mean
// another company.
void WindowNewContacts::changePopUpButtonCompany(int index)
{
    EntityCompany *company = nullptr;
    if (index >= 1 && index <= int(m_arrayCompanyData.size()))
        company = m_arrayCompanyData[size_t(index - 1)];
    copy().setToOne(EntityContacts::Rel::company, company);
    m_popUpButtonCompany->updateGeometry();
}

void WindowNewContacts::clickButtonDeleteCategory()
{
    // The copy is cleared directly, so the result doesn't depend on whether setSelectIndex()
    // reports back. If it does, the handler turns index 0 into null as well.
    copy().setToOne(EntityContacts::Rel::contactCategory, nullptr);
    m_popUpButtonJobTitle->setSelectIndex(0);
    m_popUpButtonJobTitle->updateGeometry();
}

void WindowNewContacts::clickButtonDeleteCompany()
{
    copy().setToOne(EntityContacts::Rel::company, nullptr);
    m_popUpButtonCompany->setSelectIndex(0);
    m_popUpButtonCompany->updateGeometry();
}

void WindowNewContacts::clickButtonDeleteBirthday()
{
    // Copy and picker are emptied separately, as setting the date from code is not relied on to
    // update the copy.
    copy().setValue(EntityContacts::Attr::birthday, QVariant());
    m_datePickerBirthday->setDateValue(QDateTime());
}

// ---------------------------------------------------------------- birthday

void WindowNewContacts::datePickerMouseDown(DatePicker *field)
{
    field->setShowPopover(true);
}

void WindowNewContacts::datePickerWillShowPopover(DatePicker *field)
{
    // The popover chooses a day only; its Cancel has no title.
    DatePickerController *c = field->controller();
    DatePickerController::setButtonTitleFor(c->buttonDone(), QMLocalized("Done"));
    DatePickerController::setButtonTitleFor(c->buttonCancel(), QString());
    field->setShowClock(false);
    field->setShowCheckBox(false);
}

void WindowNewContacts::datePickerClickButtonDone(DatePicker *field, const QDateTime &, const QDateTime &newDate,
                                                  int)
{
    field->hiddenDatePickerPopover();
    field->setDateValue(newDate);
    // An invalid date is stored as null, the same state that clickButtonDeleteBirthday() leaves.
    // The old date and the check box state are ignored.
    copy().setValue(EntityContacts::Attr::birthday, newDate.isValid() ? QVariant(newDate) : QVariant());
}

void WindowNewContacts::datePickerClickButtonClose(DatePicker *)
{
    // Cancel does nothing: the popover stays open.
}
