/*
 * Builds the window for entering a new company and keeps its name and details rows as high as
 * their text. Typing in either field runs a handler that writes the text to the edit copy, as null
 * when empty, and then measures the row again. The name's handler also switches saving on or off.
 * Widths come from the layouts, so the rows are measured again when a field is resized and when
 * the window is shown.
 */
#include "companies/WindowNewCompany.h"

#include "cards/ImageViewSelected.h"
#include "platform/Localization.h"
#include "shell/main_window/ScreenHost.h"
#include "store/EditCopy.h"
#include "store/EntityCompany.h"
#include "store/StoreEntity.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/rows/EditorTextField.h"
#include "uikit/rows/RowItemView.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>

namespace
{
// Everything that sets this window apart from other new-card windows is passed to the base class
// here. The notification name is one that CompanyViewController observes.
NewCardWindow::Spec companySpec()
{
    NewCardWindow::Spec spec;
    spec.objectName = "windowNewCompany";
    spec.title = "New Company";
    spec.entityIndex = StoreEntity::Company;
    spec.photoAttr = EntityCompany::Attr::photoName;
    spec.profile = CardProfile::companyWindow();
    spec.relations = CardSections::companyRelations();
    spec.linked = LinkedRecordRow::Config::companyWindow();
    spec.linkedRel = EntityCompany::Rel::contact;
    spec.notification = "CoreDataAddNewCompany";
    return spec;
}

// The text to measure, which is the placeholder while the field is empty, so that the row has room
// for what is on screen.
QString shownText(const QPlainTextEdit *field)
{
    QString text = field->toPlainText();
    if (text.isEmpty())
        text = field->placeholderText();
    // A trailing line break starts a line of its own.
    if (text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char(' ');
    return text;
}
} // namespace

// Each run of the maker builds a new window without a parent and registers it with ScreenHost
// before handing it over.
void WindowNewCompany::install()
{
    ToolBarWindows::setMaker(ToolBarCommand::NewCompany, [] {
        auto *window = new WindowNewCompany;
        ScreenHost::registerWindow(window);
        return window;
    });
}

// The rectangle is far higher than any usual text, so only the width breaks lines, and a width
// below 1 is raised to 1. With extra 54 and minimum 88, a text 40.3 high gives 41 + 54 = 95; one
// of 20.2 gives 75 and is raised to 88.
double WindowNewCompany::measuredHeight(const QString &text, const QFont &font, double width, double extra,
                                        double minimum)
{
    const QFontMetricsF fm(font);
    const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e6), Qt::TextWrapAnywhere, text);
    return std::max(std::ceil(r.height()) + extra, minimum);
}

WindowNewCompany::WindowNewCompany(QWidget *parent) : NewCardWindow(companySpec(), parent)
{
    m_rowTitle = addRow(1, "Title", 88, "rowTitle");
    m_rowDetails = addRow(2, "Details", 40, "rowDetails");
    RowItemView *rowPhones = addRow(3, "Phones", 40, "rowPhones");
    RowItemView *rowEmails = addRow(4, "Emails", 40, "rowEmails");
    RowItemView *rowAddress = addRow(5, "Address", 80, "rowAddress");
    RowItemView *rowURLs = addRow(6, "URLs", 40, "rowURLs");
    RowItemView *rowContact = addRow(7, "Contact", 40, "rowContact");
    rowContact->setDrawLine(false);
    // On screen the addresses come before the e-mails.
    stackRows({m_rowTitle, m_rowDetails, rowPhones, rowAddress, rowEmails, rowURLs, rowContact});

    // The title row: the well at 50, 14 from the top; the name 40 after it,
    // 32 from the top and 12 above the bottom.
    m_textFieldName = EditorTextField::make(m_rowTitle, "textFieldName", QMLocalized("Name"));
    imageViewAvatar()->setParent(m_rowTitle);
    imageViewAvatar()->setFixedSize(60, 60);
    auto *title = new QHBoxLayout(m_rowTitle);
    title->setSpacing(0);
    title->setContentsMargins(50, 14, 50, 12);
    title->addWidget(imageViewAvatar(), 0, Qt::AlignTop);
    title->addSpacing(40);
    // The field is as high as its lines (one when empty, its placeholder
    // in it); the row grows under it.
    auto *name = new QVBoxLayout;
    // The row's own margin already gives 14 of the 32, so the column adds the other 18.
    name->setContentsMargins(0, 32 - 14, 0, 0);
    name->addWidget(m_textFieldName, 0, Qt::AlignTop);
    name->addStretch(1);
    title->addLayout(name, 1);
    // Null rather than an empty string stands for "no title" in the copy; trimNames relies on this
    // when it skips null.
    connect(m_textFieldName, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_textFieldName->toPlainText();
        setSaveEnabled(!text.isEmpty());
        copy().setValue(EntityCompany::Attr::title, text.isEmpty() ? QVariant() : QVariant(text));
        titleHeight();
    });

    // The details row: caption, field, delete button.
    QWidget *caption = makeCaption(m_rowDetails, "labelDetails", QMLocalized("Details"));
    m_textFieldDetails = EditorTextField::make(m_rowDetails, "textFieldDetails", QMLocalized("Details"));
    m_buttonDeleteDetails = makeDeleteButton(m_rowDetails, "buttonDeleteDetails");
    connect(static_cast<QAbstractButton *>(m_buttonDeleteDetails), &QAbstractButton::clicked, this,
            &WindowNewCompany::clickButtonDeleteDetails);
    auto *details = new QHBoxLayout(m_rowDetails);
    details->setSpacing(0);
    // The 11 above and 11 below are the 22 that detailHeight adds to the text, so they change
    // together.
    details->setContentsMargins(50, 11, 26, 11);
    details->addWidget(caption, 0, Qt::AlignTop);
    details->addSpacing(10);
    details->addWidget(m_textFieldDetails, 1);
    details->addSpacing(10);
    details->addWidget(m_buttonDeleteDetails, 0, Qt::AlignTop);
    connect(m_textFieldDetails, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_textFieldDetails->toPlainText();
        copy().setValue(EntityCompany::Attr::details, text.isEmpty() ? QVariant() : QVariant(text));
        detailHeight();
    });
    // Tab leaves the name for the details.
    setTabOrder(m_textFieldName, m_textFieldDetails);

    // The rows are told apart by position, and this order is not the one on screen: the addresses
    // come fourth here.
    setSectionRows(rowPhones, rowEmails, rowURLs, rowAddress, rowContact);
    finishLoading();
    m_textFieldName->setFocus();
}

// Field and row are measured at the same width, so they agree on the line breaks. Of the row's 54
// extra, 32 lie above the field and 12 below, and 2 are the field's own addition, which leaves 8
// spare. The font's height keeps the field from being lower than one line.
void WindowNewCompany::titleHeight()
{
    const double width = m_textFieldName->width();
    const QString text = shownText(m_textFieldName);
    const QFont font = m_textFieldName->font();
    const double lines = std::max(measuredHeight(text, font, width - 4, 0, 0), QFontMetricsF(font).height());
    m_textFieldName->setFixedHeight(int(std::ceil(lines)) + 2);
    setRowHeight(m_rowTitle, measuredHeight(text, font, width - 4, 54, 88));
}

// Only the row's height is set; the layout stretches the field to fill it. A text 60 high makes a
// row of 82, and a short one stays at 40.
void WindowNewCompany::detailHeight()
{
    const double width = m_textFieldDetails->width();
    setRowHeight(m_rowDetails,
                 measuredHeight(shownText(m_textFieldDetails), m_textFieldDetails->font(), width - 4, 22, 40));
}

// The null value and the measuring repeat what the field's handler does for an empty text, so the
// outcome is the same if both run.
void WindowNewCompany::clickButtonDeleteDetails()
{
    m_textFieldDetails->setPlainText(QString());
    copy().setValue(EntityCompany::Attr::details, QVariant());
    detailHeight();
}

// Reads the field as typed, without trimming.
bool WindowNewCompany::nameEmpty() const
{
    return m_textFieldName->toPlainText().isEmpty();
}

void WindowNewCompany::focusName()
{
    m_textFieldName->setFocus(Qt::OtherFocusReason);
}

// A title that was never set in the copy, or was emptied to null, is left as it is; " Acme "
// becomes "Acme".
void WindowNewCompany::trimNames()
{
    const int attr = EntityCompany::Attr::title;
    if (copy().isAttributeMarked(attr) && !copy().value(attr).isNull())
        copy().setValue(attr, copy().text(attr).trimmed());
}

std::vector<QWidget *> WindowNewCompany::ownDeleteButtons() const
{
    return {m_buttonDeleteDetails};
}

bool WindowNewCompany::eventFilter(QObject *watched, QEvent *event)
{
    // The fields take their widths from their rows: measure again at the
    // field's new width.
    if (event->type() == QEvent::Resize) {
        // titleHeight changes the field's height and so can bring about another resize. It settles
        // because the result depends on the text and the width, not on the height.
        if (watched == m_textFieldName)
            titleHeight();
        else if (watched == m_textFieldDetails)
            detailHeight();
    }
    return NewCardWindow::eventFilter(watched, event);
}

// Qt settles a window's layouts when it is first shown, so heights measured before that may rest
// on provisional widths. The base class goes first, then both rows are measured again.
void WindowNewCompany::showEvent(QShowEvent *event)
{
    NewCardWindow::showEvent(event);
    titleHeight();
    detailHeight();
}
