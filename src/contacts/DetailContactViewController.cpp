/*
 * Shows one contact as a panel of rows, where most values have an editing control and a read-only
 * preview, and the mode decides which is visible. Edits go from a control through its handler into
 * m_contact, a working copy made from m_record; the record itself is read for the separators, the
 * company link and the names restored in prepareDone(). buildRows() makes the widgets once,
 * loadRows() fills them from the copy, and layoutTitle() and layoutRowContents() place them by
 * their text. The m_filling flag keeps text set by the program from being taken for typing.
 */
#include "contacts/DetailContactViewController.h"

#include "cards/ImageViewSelected.h"
#include "contacts/ContactTasksBlock.h"
#include "model/QMDate.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "shell/DataConteiner.h"
#include "store/DBWorker.h"
#include "store/EntityCompany.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContacts.h"
#include "store/PhotoReader.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/fields/Label.h"
#include "uikit/rows/RoundImageView.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/ImageAdditions.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/ShownText.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QTextDocument>

namespace
{
// The two columns of the rows: captions start at 25 and values at 125, measured from the row's
// left edge.
constexpr int kCaptionX = 25;
constexpr int kValueX = 125;
// Of a longer name the panel's title shows this much.
constexpr qsizetype kShownNameChars = 2000;

QLabel *previewLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Plain text, so that a title or name holding markup characters is shown as it was entered
    // instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setFont(QMFont::SFUIDisplayRegular14());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QMColor::standartTextColor());
    label->setPalette(p);
    return label;
}

Label *caption(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = new Label(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(QMFont::SFUIDisplayRegular14());
    label->setTextColor(QMColor::standartTextGrayColor());
    // The caption ends 5 before the value column: 125 - 25 - 5 leaves it 95 wide.
    label->setGeometry(kCaptionX, 11, kValueX - kCaptionX - 5, 18);
    return label;
}

QMPopUpButton *popUp(QWidget *parent, const QString &name)
{
    auto *b = new QMPopUpButton(parent);
    b->setObjectName(name);
    b->setItemFont(QMFont::SFUIDisplayRegular14());
    b->setTitleFont(QMFont::SFUIDisplayRegular14());
    b->setItemTextColor(QMColor::standartTextColor());
    b->setTitleTextColor(QMColor::standartTextColor());
    // The width of 120 is only a start; layoutRowContents() fits the pop-up to its selected title.
    b->setGeometry(kValueX, 8, 120, 24);
    return b;
}

ImageButton *deleteButton(QWidget *parent, const QString &name)
{
    auto *b = new ImageButton(DataConteiner::shared().iconDelete(), parent);
    b->setObjectName(name);
    b->resize(14, 14);
    // Made hidden and without a position: layoutRowContents() moves it beside the control it
    // clears, and ownDeleteButtons() lists it for the panel.
    b->hide();
    return b;
}

LongTextEdit *nameField(QWidget *parent, const QString &name, const QString &placeholder)
{
    auto *field = new LongTextEdit(parent);
    field->setObjectName(name);
    field->setFrameShape(QFrame::NoFrame);
    // The field never scrolls by a bar: layoutTitle() gives it a frame worked out from its
    // measured text, so it grows with the name.
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next field instead of putting a tab character into the name.
    field->setTabChangesFocus(true);
    // Without the document's own margin the text wraps at the field's full width, closer to what
    // measured() works out for the same text.
    field->document()->setDocumentMargin(0);
    field->setFont(QMFont::SFUIDisplayMedium20());
    field->setPlaceholderText(placeholder);
    field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    QPalette p = field->palette();
    p.setColor(QPalette::Text, QMColor::standartTextColor());
    p.setColor(QPalette::PlaceholderText, QMColor::standartTextGrayColor());
    field->setPalette(p);
    return field;
}

QSizeF measured(const QFont &font, const QString &text, qreal width)
{
    // Names of any length: only what a screen's height of lines can show
    // is measured.
    const QRectF r = ShownText::boundingRect(text.isEmpty() ? QStringLiteral(" ") : text, font,
                                             QRectF(0, 0, std::max(width, qreal(1)), 4096), Qt::TextWordWrap);
    // Empty text gives width 0 but keeps the height of one line, as a blank was measured in its
    // place.
    return QSizeF(text.isEmpty() ? 0 : r.width(), r.height());
}

const char *const kRowOrder[] = {"rowTitle",    "rowJobTitle",   "rowCompany", "rowSeperator1",
                                 "rowPhone",    "rowEmail",      "rowURLs",    "rowAddress",
                                 "rowBirthday", "rowSeperator2", "rowProjects"};
} // namespace

DetailContactViewController::DetailContactViewController(EntityContacts *contact, PanelPlacement placement,
                                                         QWidget *parent)
    : CardPanel(Setup{placement, CardProfile::contactPanel(), CardSections::contactRelations(),
                      LinkedRecordRow::Config::contactPanel(), int(EntityContacts::Rel::project),
                      QStringLiteral("detailContactViewController"), QStringLiteral("nophoto-contact_info")},
                parent),
      m_record(contact)
{
    // The loading methods use the copy without a null check, so it has to be there before the rows
    // are filled.
    m_contact = std::make_unique<QMContacts>(m_record);
    readPhotoAhead();
    buildRows();
    finishSetup();
}

DetailContactViewController::~DetailContactViewController() = default;

Record *DetailContactViewController::record() const
{
    return m_record;
}

RowItemView *DetailContactViewController::row(const QString &outlet) const
{
    const auto it = m_rows.find(outlet);
    // Null for a name that buildRows() has not registered. Callers such as applyModeLook() use the
    // result unchecked, so a row renamed or dropped there must be changed here and in those
    // callers together.
    return it == m_rows.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- building

void DetailContactViewController::buildRows()
{
    // The title row is not added here like the others: the panel already has it, and it is only
    // entered in the map so that row() finds it.
    m_rows[QStringLiteral("rowTitle")] = titleRow();
    m_fullName = new QLabel(titleRow());
    m_fullName->setObjectName(QStringLiteral("textFieldFullName"));
    m_fullName->setTextFormat(Qt::PlainText);
    m_fullName->setWordWrap(true);
    m_fullName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_fullName->setFont(QMFont::SFUIDisplayMedium20());
    {
        QPalette p = m_fullName->palette();
        p.setColor(QPalette::WindowText, QMColor::standartTextColor());
        m_fullName->setPalette(p);
    }

    // Job Title.
    RowItemView *job = addRow(QStringLiteral("rowJobTitle"), 40);
    job->setDrawLine(false);
    m_rows[QStringLiteral("rowJobTitle")] = job;
    m_labelJobTitle = caption(job, QStringLiteral("labelJobTitle"), QMLocalized("Job Title"));
    m_popUpJobTitle = popUp(job, QStringLiteral("popUpButtonJobTitle"));
    // The index is that of the pop-up's item, where 0 is None; the handler turns it back into a
    // category.
    m_popUpJobTitle->setActionSelectedIndex([this](int index) { changePopUpButtonCategory(index); });
    m_buttonDeleteJobTitle = deleteButton(job, QStringLiteral("buttonDeleteJobTitle"));
    connect(m_buttonDeleteJobTitle, &QAbstractButton::clicked, this,
            &DetailContactViewController::clickButtonDeleteCategory);
    m_imageJobTitlePreview = new QLabel(job);
    m_imageJobTitlePreview->setObjectName(QStringLiteral("imageViewJobTitlePreview"));
    m_imageJobTitlePreview->setGeometry(kValueX, 15, 10, 10);
    m_labelJobTitlePreview = previewLabel(job, QStringLiteral("labelJobTitlePreview"));

    // Company.
    RowItemView *company = addRow(QStringLiteral("rowCompany"), 40);
    m_rows[QStringLiteral("rowCompany")] = company;
    m_labelCompany = caption(company, QStringLiteral("labelCompany"), QMLocalized("Company"));
    m_popUpCompany = popUp(company, QStringLiteral("popUpButtonCompany"));
    m_popUpCompany->setActionSelectedIndex([this](int index) { changePopUpButtonCompany(index); });
    m_buttonDeleteCompany = deleteButton(company, QStringLiteral("buttonDeleteCompany"));
    connect(m_buttonDeleteCompany, &QAbstractButton::clicked, this,
            &DetailContactViewController::clickButtonDeleteCompany);
    m_imageCompanyPreview = new RoundImageView(company);
    m_imageCompanyPreview->setObjectName(QStringLiteral("imageViewCompanyPreview"));
    m_imageCompanyPreview->setGeometry(kValueX, 9, 22, 22);
    m_imageCompanyPreview->setCornerRadius(11);
    m_labelCompanyPreview = previewLabel(company, QStringLiteral("labelCompanyPreview"));
    // A transparent button made after the picture and the name, so it lies above both and takes
    // their clicks. layoutRowContents() stretches it over the two of them.
    m_buttonCompanyPreview = new QPushButton(company);
    m_buttonCompanyPreview->setObjectName(QStringLiteral("buttonCompanyPreview"));
    m_buttonCompanyPreview->setFlat(true);
    m_buttonCompanyPreview->setCursor(Qt::PointingHandCursor);
    m_buttonCompanyPreview->setFocusPolicy(Qt::NoFocus);
    m_buttonCompanyPreview->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(m_buttonCompanyPreview, &QPushButton::clicked, this,
            &DetailContactViewController::clickButtonCompany);

    RowItemView *sep1 = addRow(QStringLiteral("rowSeperator1"), 20);
    sep1->setDrawLine(false);
    m_rows[QStringLiteral("rowSeperator1")] = sep1;

    m_rows[QStringLiteral("rowPhone")] = addSectionRow(CardSections::Phones, QStringLiteral("rowPhone"));
    m_rows[QStringLiteral("rowEmail")] = addSectionRow(CardSections::Emails, QStringLiteral("rowEmail"));
    m_rows[QStringLiteral("rowURLs")] = addSectionRow(CardSections::Urls, QStringLiteral("rowURLs"));
    m_rows[QStringLiteral("rowAddress")] =
        addSectionRow(CardSections::Addresses, QStringLiteral("rowAddress"));

    // Birthday.
    RowItemView *birthday = addRow(QStringLiteral("rowBirthday"), 40);
    m_rows[QStringLiteral("rowBirthday")] = birthday;
    m_labelBirthday = caption(birthday, QStringLiteral("labelBirthday"), QMLocalized("Birthday"));
    m_datePickerBirthday = new DatePicker(birthday);
    m_datePickerBirthday->setObjectName(QStringLiteral("datePickerBirthday"));
    m_datePickerBirthday->setDatePickerElements(DatePicker::ElementsDate);
    m_datePickerBirthday->setShowClock(false);
    // The picker reports its clicks to the datePicker methods below, which decide whether the
    // popover opens and what is written to the copy.
    m_datePickerBirthday->setDelegatePicker(this);
    m_datePickerBirthday->setGeometry(kValueX, 8, 160, 24);
    m_buttonDeleteBirthday = deleteButton(birthday, QStringLiteral("buttonDeleteBirthday"));
    connect(m_buttonDeleteBirthday, &QAbstractButton::clicked, this,
            &DetailContactViewController::clickButtonDeleteBirthday);
    m_labelBirthdayPreview = previewLabel(birthday, QStringLiteral("labelBirthdayPreview"));
    m_labelBirthdayPreview->setGeometry(kValueX, 11, 300, 18);

    RowItemView *sep2 = addRow(QStringLiteral("rowSeperator2"), 20);
    sep2->setDrawLine(false);
    m_rows[QStringLiteral("rowSeperator2")] = sep2;

    m_rows[QStringLiteral("rowProjects")] = addLinkedRow(QStringLiteral("rowProjects"));

    m_tasks = new ContactTasksBlock(this, document());
    // The tasks block works on the stored record, not on the copy, so resetCopy() does not have to
    // tell it about a new copy.
    m_tasks->setContact(m_record);
    addBlock(m_tasks);
}

// ---------------------------------------------------------------- loading

void DetailContactViewController::resetCopy()
{
    // The old copy lives until the new one is loaded into the rows.
    auto fresh = std::make_unique<QMContacts>(m_record);
    // After the swap fresh owns the old copy and frees it on return, along with any edits not yet
    // saved. m_contact holds a complete copy at every moment.
    std::swap(fresh, m_contact);
}

// Fills every row from the copy. applyModeLook() comes last because it reads the row heights set
// by the steps before it to decide on the title row's line. When it makes the name fields for the
// first time, makeNameFields() fills them itself, as loadFLName() had no fields to fill yet.
void DetailContactViewController::loadRows()
{
    loadFLName();
    setDataPopupButtonCompany();
    setDataPopupButtonCategory();
    loadBirthDay();
    loadTasks();
    setSeparators();
    applyModeLook();
}

void DetailContactViewController::makeNameFields()
{
    // The fields are made once and then kept; later calls end here.
    if (m_firstName)
        return;
    // Two text editors and their documents are a good part of a panel's
    // first making in a process; a panel opened to be looked at never
    // shows them.
    m_firstName = nameField(titleRow(), QStringLiteral("textFieldFirstName"), QMLocalized("First Name"));
    m_lastName = nameField(titleRow(), QStringLiteral("textFieldLastName"), QMLocalized("Last Name"));
    // Where they stood when they were made with the panel: after the well,
    // before the rows' controls.
    QWidget::setTabOrder(imageViewAvatar(), m_firstName);
    QWidget::setTabOrder(m_firstName, m_lastName);
    connect(m_firstName, &QPlainTextEdit::textChanged, this, [this] {
        // Setting the text from the program also fires textChanged. Without this test, loading a
        // name of 5000 characters for viewing would write its first 2000 back into the copy and
        // lose the rest.
        if (m_filling || !editing())
            return;
        m_contact->setFirstName(m_firstName->text());
        // Each change can add or remove a wrapped line, so the title row is measured and laid out
        // anew.
        layoutTitle();
    });
    connect(m_lastName, &QPlainTextEdit::textChanged, this, [this] {
        if (m_filling || !editing())
            return;
        m_contact->setLastName(m_lastName->text());
        layoutTitle();
    });
    // New fields are empty, visible state unset and without a frame, so they are filled, switched
    // to the present mode and placed here before anyone sees them.
    loadFLName();
    const bool edit = editing();
    for (LongTextEdit *field : {m_firstName, m_lastName}) {
        field->setReadOnly(!edit);
        field->setVisible(edit);
    }
    layoutTitle();
}

void DetailContactViewController::loadFLName()
{
    // The rollback puts back the former value rather than false, so the flag stays right when
    // filling happens within filling, and on every way out.
    const QScopedValueRollback<bool> filling(m_filling, true);
    // Always set, so an emptied name does not keep stale text. The fields
    // lay out all they hold, and show only while editing: until then they
    // hold a long name's start (the copy keeps it whole).
    const auto held = [this](const QString &name) {
        return editing() ? name : ShownText::start(name, kShownNameChars);
    };
    if (m_firstName) {
        m_firstName->setText(held(m_contact->firstName()));
        m_lastName->setText(held(m_contact->lastName()));
    }
    // The label wraps all it holds: a long name shows its start.
    m_fullName->setText(ShownText::start(m_contact->fullName(), kShownNameChars));
}

// Brings the rows up to date with the copy during an edit, disturbing the user as little as
// possible. Unlike loadRows() it sets the names through setTextKeepingEnd(), leaves an open date
// popover alone and does not reload the tasks.
void DetailContactViewController::followWhileEditing()
{
    {
        const QScopedValueRollback<bool> filling(m_filling, true);
        // A name the user changed reads as typed: only the others change.
        if (m_firstName) {
            m_firstName->setTextKeepingEnd(m_contact->firstName());
            m_lastName->setTextKeepingEnd(m_contact->lastName());
        }
        m_fullName->setText(ShownText::start(m_contact->fullName(), kShownNameChars));
    }
    setDataPopupButtonCompany();
    setDataPopupButtonCategory();
    // While the popover is open the field shows a date not yet confirmed; loading would replace it
    // with the copy's birthday.
    if (!m_datePickerBirthday->isShowingPopover())
        loadBirthDay();
    setSeparators();
    applyModeLook();
}

void DetailContactViewController::setDataPopupButtonCategory()
{
    // The list is kept as a member because the pop-up reports only an index: the items below must
    // stay in the same order as this list, one place further on because of None.
    m_arrayCategoryData = DBWorker::allContactCategories(-1);
    EntityContactCategory *shown = m_contact->contactCategory();
    PopUpContent content;
    content.items.push_back(PopUpItem::item(QMLocalized("None"), QMColor::colorNone()));
    // None stays selected unless the loop finds the copy's category. The third category (i = 2)
    // becomes item 3, and changePopUpButtonCategory(3) leads back to entry 2.
    content.selected = 0;
    for (size_t i = 0; i < m_arrayCategoryData.size(); ++i) {
        EntityContactCategory *c = m_arrayCategoryData[i];
        content.items.push_back(
            PopUpItem::item(Localization::localized(c->title()), QMColor::colorWithContactCategory(c)));
        if (c == shown)
            content.selected = int(i) + 1;
    }
    m_popUpJobTitle->setContent(content);
    // A category deleted from the store reads as None in the preview, even while the copy still
    // points to it.
    const bool has = shown && !shown->isDeleted();
    m_labelJobTitlePreview->setText(has ? Localization::localized(shown->title()) : QMLocalized("None"));
    m_imageJobTitlePreview->setPixmap(ImageAdditions::drawImageCircle(
        QSizeF(10, 10), has ? QMColor::colorWithContactCategory(shown) : QMColor::colorNoneContact()));
    // A row with height 0 is out of sight: without a category it is there only while editing, so
    // that one can be chosen.
    setRowHeight(row(QStringLiteral("rowJobTitle")), has || editing() ? 40 : 0);
}

void DetailContactViewController::setDataPopupButtonCompany()
{
    EntityCompany *shown = m_contact->company();
    const bool has = shown && !shown->isDeleted();
    // The pop-up lists every company of the store and shows only while
    // editing: a panel opened to be looked at leaves it as it is (a large
    // store holds thousands of companies).
    if (editing()) {
        // Filled only while editing and matched to the pop-up's items by position, like the
        // categories: company i is item i + 1.
        m_arrayCompanyData = DBWorker::allCompany();
        PopUpContent content;
        content.items.push_back(PopUpItem::item(QMLocalized("None")));
        content.selected = 0;
        for (size_t i = 0; i < m_arrayCompanyData.size(); ++i) {
            content.items.push_back(PopUpItem::item(m_arrayCompanyData[i]->title()));
            // By record: of two companies titled alike, the contact's own.
            if (m_arrayCompanyData[i] == shown)
                content.selected = int(i) + 1;
        }
        m_popUpCompany->setContent(content);
    }
    m_labelCompanyPreview->setText(has ? shown->title() : QMLocalized("None"));
    // Through the photo service: the no-photo picture at once, the photo
    // once read off the window's thread.
    PhotoReader::shared().show(m_imageCompanyPreview, has ? shown->photoName() : QString(), QSize(44, 44),
                               [this](const QImage &photo) {
                                   // A null image stands for no photo, and the company icon takes
                                   // its place; the flag records which of the two is on show.
                                   m_companyNoPhoto = photo.isNull();
                                   m_imageCompanyPreview->setImage(
                                       m_companyNoPhoto ? DataConteiner::shared().iconNophotoCompanyInfo()
                                                        : QPixmap::fromImage(photo));
                               });
    // Without a company the row closes while viewing and stays at 40 while editing, as for the job
    // title.
    setRowHeight(row(QStringLiteral("rowCompany")), has || editing() ? 40 : 0);
}

// Writes the date in the locale's long format without the weekday. For US English "dddd, MMMM d,
// yyyy" becomes "MMMM d, yyyy", so 4 May 1990 reads "May 4, 1990". The pattern needs three or four
// d's in a row, so the day number's single or double d stays.
QString DetailContactViewController::birthdayText(const QDateTime &birthday)
{
    if (!birthday.isValid())
        return QMLocalized("None");
    static const QRegularExpression weekday(QStringLiteral("d{3,4}[,.]?\\s*"));
    const QLocale locale;
    // The weekday may stand at the end of a locale's format; trimming then removes the space left
    // in front of it.
    const QString format = locale.dateFormat(QLocale::LongFormat).remove(weekday).trimmed();
    return locale.toString(birthday.date(), format);
}

void DetailContactViewController::loadBirthDay()
{
    const QDateTime birthday = m_contact->birthday();
    m_datePickerBirthday->setDateValue(birthday);
    m_labelBirthdayPreview->setText(birthdayText(birthday));
    // An invalid date means no birthday: the row then closes while viewing and remains while
    // editing.
    setRowHeight(row(QStringLiteral("rowBirthday")), birthday.isValid() || editing() ? 40 : 0);
}

void DetailContactViewController::loadTasks()
{
    m_tasks->loadTasks();
}

void DetailContactViewController::setSeparators()
{
    CardLayout::CardContent content;
    // The separators follow the stored record, not the copy, so a value changed but not yet saved
    // does not count here. With no record, or a deleted one, the content keeps its defaults.
    if (m_record && !m_record->isDeleted()) {
        content.jobTitle = m_record->contactCategory() != nullptr;
        content.company = m_record->company() != nullptr;
        content.phone = !m_record->phone().empty();
        content.email = !m_record->email().empty();
        content.url = !m_record->url().empty();
        content.address = !m_record->address().empty();
        content.birthday = m_record->birthday().isValid();
        content.linked = !m_record->project().empty();
    }
    // The answer is a pair of heights, one for each separator row, and depends on the mode as well
    // as on what the contact has.
    const auto [first, second] = CardLayout::contactSeparators(content, editing());
    setRowHeight(row(QStringLiteral("rowSeperator1")), first);
    setRowHeight(row(QStringLiteral("rowSeperator2")), second);
}

void DetailContactViewController::applyModeLook()
{
    const bool edit = editing();
    if (edit)
        makeNameFields();
    // The fields may be there from an earlier edit even when the panel is only viewed now, so they
    // are hidden and locked again; before the first edit there are none.
    if (m_firstName) {
        for (LongTextEdit *field : {m_firstName, m_lastName}) {
            field->setReadOnly(!edit);
            field->setVisible(edit);
        }
    }
    m_fullName->setVisible(!edit);
    m_popUpJobTitle->setVisible(edit);
    m_popUpCompany->setVisible(edit);
    m_datePickerBirthday->setVisible(edit);
    m_imageJobTitlePreview->setVisible(!edit);
    m_labelJobTitlePreview->setVisible(!edit);
    m_imageCompanyPreview->setVisible(!edit);
    m_labelCompanyPreview->setVisible(!edit);
    m_buttonCompanyPreview->setVisible(!edit);
    m_labelBirthdayPreview->setVisible(!edit);
    // While viewing, the line under these rows is indented by 125, the same number as kValueX;
    // moving the value column means changing both.
    const QSizeF indent(edit ? 0 : 125, 0);
    row(QStringLiteral("rowCompany"))->setLineIndent(indent);
    row(QStringLiteral("rowBirthday"))->setLineIndent(indent);
    row(QStringLiteral("rowCompany"))->update();
    row(QStringLiteral("rowBirthday"))->update();
    if (!edit) {
        // The title row's line is drawn over rows below it; with nothing at
        // all below, none.
        double below = 0;
        for (const char *name :
             {"rowProjects", "rowBirthday", "rowAddress", "rowURLs", "rowEmail", "rowPhone"})
            below += height(QString::fromLatin1(name));
        // Three outcomes: something below the company row turns the line on; nothing in any of
        // these rows turns it off; with only a job title or a company shown, the line stays as it
        // was.
        if (below > 0)
            titleRow()->setDrawLine(true);
        else if (height(QStringLiteral("rowJobTitle")) == 0 && height(QStringLiteral("rowCompany")) == 0)
            titleRow()->setDrawLine(false);
    }
}

void DetailContactViewController::layoutRowContents()
{
    const int rowWidth = titleRow()->width();
    // The width left for a value, never under 50: a row of 400 gives 400 - 125 - 40 = 235, one of
    // 200 would give 35 and gets 50.
    const int room = std::max(rowWidth - kValueX - 40, 50);
    m_labelJobTitlePreview->setGeometry(kValueX + 17, 11, room, 18);
    // The pop-ups as wide as their title (and the category's circle).
    const QFontMetrics fm(QMFont::SFUIDisplayRegular14());
    auto fit = [&fm, room](QMPopUpButton *b, int extra) {
        // An index without an item, as in a company pop-up not yet filled, falls back to the
        // button's own title. A text 80 wide gives 80 + 30 + 20 = 130 for the job title and 110
        // for the company.
        const int w = fm.horizontalAdvance(b->items().value(b->selectIndex(), b->title())) + 30 + extra;
        // At least 60 wide, but the room has the last word: in a row so narrow that room is 50,
        // the pop-up is 50.
        b->resize(std::min(std::max(w, 60), room), 24);
    };
    fit(m_popUpJobTitle, 20);
    fit(m_popUpCompany, 0);
    const int labelX = kValueX + 30;
    // The label is only as wide as its text, so that the button over it takes clicks on the name
    // and not on the empty space to its right. In a row of 400 it stops at 400 - 155 - 20 = 225.
    const int labelWidth = std::min(fm.horizontalAdvance(m_labelCompanyPreview->text()) + 4,
                                    std::max(rowWidth - labelX - 20, 50));
    m_labelCompanyPreview->setGeometry(labelX, 11, labelWidth, 18);
    m_buttonCompanyPreview->setGeometry(kValueX, 6, labelX - kValueX + labelWidth, 28);
    // Each delete button stands 10 past the right edge of its control. The pop-ups' widths must be
    // final by now, so this has to come after the two fit calls.
    const int deleteX = kValueX + 10;
    m_buttonDeleteJobTitle->move(deleteX + m_popUpJobTitle->width(), 13);
    m_buttonDeleteCompany->move(deleteX + m_popUpCompany->width(), 13);
    m_buttonDeleteBirthday->move(deleteX + m_datePickerBirthday->width(), 13);
}

// Measures the names, lets CardLayout work out the frames for the present mode and applies them.
// It runs after each typed change, and ends with layoutRowContents() because the rows below depend
// on the same width.
void DetailContactViewController::layoutTitle()
{
    RowItemView *title = titleRow();
    const qreal width = title->width();
    const qreal measure = CardLayout::titleMeasureWidth(width);
    const QFont font = QMFont::SFUIDisplayMedium20();
    auto shown = [](const LongTextEdit *field) {
        const QString text = field->text();
        // An empty field is measured by its placeholder, so that the hint has room to show.
        return text.isEmpty() ? field->placeholderText() : text;
    };
    const QSizeF full = measured(font, m_fullName->text(), measure);
    // The fields count only while editing (they have no place otherwise).
    const bool fields = m_firstName && editing();
    // An empty size tells the layout that the field takes no part, either because it was never
    // made or because the panel is only viewed.
    const QSizeF first = fields ? measured(font, shown(m_firstName), measure) : QSizeF();
    const QSizeF last = fields ? measured(font, shown(m_lastName), measure) : QSizeF();
    const CardLayout::TitleFrames f =
        CardLayout::contactTitle(CardProfile::contactPanel(), editing(), full, first, last, width);
    imageViewAvatar()->setGeometry(f.well.toRect());
    m_fullName->setGeometry(f.fullName.toRect());
    if (m_firstName) {
        m_firstName->setGeometry(f.firstName.toRect());
        m_lastName->setGeometry(f.lastName.toRect());
    }
    // The title row gets the height of the wrapped names, so a long name pushes the rows below it
    // down.
    setRowHeight(title, f.height);
    layoutRowContents();
}

QWidget *DetailContactViewController::firstField() const
{
    // Null until the first edit, as the name fields are not made before then.
    return m_firstName;
}

std::vector<QWidget *> DetailContactViewController::ownDeleteButtons() const
{
    return {m_buttonDeleteJobTitle, m_buttonDeleteCompany, m_buttonDeleteBirthday};
}

// ---------------------------------------------------------------- Done

void DetailContactViewController::prepareDone()
{
    // Both names emptied: the stored names stay (a rename saved in this
    // panel or elsewhere included). Tested before the trimming, so names of
    // blanks only are saved empty.
    if (m_contact->firstName().isEmpty() && m_contact->lastName().isEmpty() && m_record) {
        // Only when both are empty: a contact that keeps its last name can lose its first.
        m_contact->setFirstName(m_record->firstName());
        m_contact->setLastName(m_record->lastName());
    }
    // The setter is called only if trimming changes something: " Ann " becomes "Ann", while "Ann"
    // is not written again.
    if (const QString t = m_contact->firstName().trimmed(); t != m_contact->firstName())
        m_contact->setFirstName(t);
    if (const QString t = m_contact->lastName().trimmed(); t != m_contact->lastName())
        m_contact->setLastName(t);
}

// ---------------------------------------------------------------- row edits

void DetailContactViewController::changePopUpButtonCategory(int index)
{
    // Item 0 is None, and anything outside the list also counts as no category. With three
    // categories, 1 to 3 give entries 0 to 2, while 0, -1 and 4 give null.
    EntityContactCategory *chosen = index >= 1 && index <= int(m_arrayCategoryData.size())
                                        ? m_arrayCategoryData[size_t(index - 1)]
                                        : nullptr;
    m_contact->setContactCategory(chosen);
    // Rebuilds the pop-up and the preview from the copy, so both show the new choice; the layout
    // after it then fits the pop-up to the new title.
    setDataPopupButtonCategory();
    layoutRowContents();
}

void DetailContactViewController::changePopUpButtonCompany(int index)
{
    // The same mapping as for the categories, into the company list last loaded while editing.
    EntityCompany *chosen = index >= 1 && index <= int(m_arrayCompanyData.size())
                                ? m_arrayCompanyData[size_t(index - 1)]
                                : nullptr;
    m_contact->setCompany(chosen);
    // The pop-up's content is not built again, so choosing does not load the whole company list
    // once more; only the widths are fitted to the new title.
    layoutRowContents();
}

void DetailContactViewController::clickButtonDeleteCategory()
{
    // The copy is cleared first and the pop-up set to None to match; the layout then moves the
    // delete button up to the narrower pop-up.
    m_contact->setContactCategory(nullptr);
    m_popUpJobTitle->setSelectIndex(0);
    layoutRowContents();
}

void DetailContactViewController::clickButtonDeleteCompany()
{
    m_contact->setCompany(nullptr);
    m_popUpCompany->setSelectIndex(0);
    layoutRowContents();
}

void DetailContactViewController::clickButtonDeleteBirthday()
{
    // An invalid date is the panel's value for no birthday: birthdayText() shows it as None and
    // loadBirthDay() closes the row for it while viewing.
    m_contact->setBirthday(QDateTime());
    m_datePickerBirthday->setDateValue(QDateTime());
}

void DetailContactViewController::clickButtonCompany()
{
    // Takes the company from the stored record, not from the copy; the button that leads here is
    // visible only while viewing. Without a company, or with a deleted one, the click does
    // nothing.
    EntityCompany *company = m_record ? m_record->company() : nullptr;
    if (company && !company->isDeleted())
        openRecord(company);
}

// ---------------------------------------------------------------- birthday

void DetailContactViewController::datePickerMouseDown(DatePicker *field)
{
    // A click on the field opens the popover only while editing.
    field->setShowPopover(editing());
}

void DetailContactViewController::datePickerWillShowPopover(DatePicker *field)
{
    field->setShowClock(false);
    field->setShowCheckBox(false);
    // The buttons belong to the popover's controller, so their titles can be set only once there
    // is one.
    if (DatePickerController *c = field->controller()) {
        DatePickerController::setButtonTitleFor(c->buttonDone(), QMLocalized("Done"));
        DatePickerController::setButtonTitleFor(c->buttonCancel(), QString());
    }
    const QDateTime birthday = m_contact->birthday();
    // With no birthday yet, the picker starts from today. This goes into the field only: the copy
    // changes when Done is clicked.
    field->setDateValue(birthday.isValid() ? birthday : QMDate::getStartOfDay(QMDate::date()));
}

void DetailContactViewController::datePickerClickButtonDone(DatePicker *field, const QDateTime &,
                                                            const QDateTime &newDate, int)
{
    field->hiddenDatePickerPopover();
    // A birthday is a day without a time: 14:30 on a day is stored as the start of that day. An
    // invalid date passes through as no birthday.
    const QDateTime day = newDate.isValid() ? QMDate::getStartOfDay(newDate) : QDateTime();
    field->setDateValue(day);
    m_contact->setBirthday(day);
}

void DetailContactViewController::datePickerClickButtonClose(DatePicker *)
{
    // The untitled cancel button changes nothing; Done or a second click
    // on the field closes the popover.
}

// ---------------------------------------------------------------- life

void DetailContactViewController::observeWhileShown()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Any of these notices may mean that the contact's tasks have changed. The contact itself may
    // be gone by then, so the panel first tries to close and reloads the tasks only if it stays
    // open.
    for (const char *name : {"TaskChange", "CoreDataAddNewTask", "AddCurrentTasksWindowDone"})
        center.observe(QString::fromLatin1(name), this, [this](const Notification &) {
            if (!closeIfDeleted())
                loadTasks();
        });
}

void DetailContactViewController::clearController()
{
    CardPanel::clearController();
    // A popover still open would outlast the panel's content, so it is closed along with it.
    if (m_datePickerBirthday->isShowingPopover())
        m_datePickerBirthday->hiddenDatePickerPopover();
    // The lists hold plain pointers to the store's records. Once they are empty, every pop-up
    // index maps to null rather than to a record from the earlier load.
    m_arrayCategoryData.clear();
    m_arrayCompanyData.clear();
}
