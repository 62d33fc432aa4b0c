/*
 * Shows one company record as a panel of rows, either as a read-only preview or open for editing.
 * Edits go into a QMCompany copy: typing fires textChanged, whose handlers write the field's text
 * to the copy and measure the row again, while the stored record decides the separators and
 * supplies a fallback title. When the code itself fills a field, m_filling is raised so that the
 * handlers stay out. Row heights come from the text at the row's current width, so a change of
 * text, mode or width needs a new layout.
 */
#include "companies/CompanyDetailViewController.h"

#include "cards/ImageViewSelected.h"
#include "platform/Localization.h"
#include "shell/DataConteiner.h"
#include "store/EntityCompany.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/fields/Label.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/ShownText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextDocument>
#include <QTextOption>

namespace
{
// Left edge of the name and details fields. The 150 in titleHeight, the 175 in detailHeight and
// the separators' indent of 125 all contain this number, so they change together.
constexpr int kValueX = 125;

// A text longer than this shows its start and an ellipsis until Edit (a
// field lays out all it holds before it can show).
constexpr qsizetype kPreviewChars = 4000;
// Rows are measured up to this height: a taller text scrolls in its field.
constexpr double kMeasuredHeight = 5000;

// Wrapping at any character and the zero document margin must match what measuredHeight sets on
// its own document; otherwise rows would be sized for other line breaks than the field shows. The
// scroll bars are off because the row grows with the text.
LongTextEdit *textField(QWidget *parent, const QString &name, const QString &placeholder, const QFont &font)
{
    auto *field = new LongTextEdit(parent);
    field->setObjectName(name);
    field->setFrameShape(QFrame::NoFrame);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setWordWrapMode(QTextOption::WrapAnywhere);
    field->setTabChangesFocus(true);
    field->document()->setDocumentMargin(0);
    field->setFont(font);
    field->setPlaceholderText(placeholder);
    field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    QPalette p = field->palette();
    p.setColor(QPalette::Text, QMColor::standartTextColor());
    p.setColor(QPalette::PlaceholderText, QMColor::standartTextGrayColor());
    field->setPalette(p);
    return field;
}

// A text's height broken by characters within the width, exact up to
// kMeasuredHeight: starts of the text of growing length are laid out until
// one is taller (a start is never taller than the text).
double measuredHeight(const QFont &font, const QString &text, double width)
{
    const QFontMetricsF fm(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    const auto height = [&](const QString &part) {
        QTextDocument doc;
        doc.setDefaultFont(font);
        doc.setDocumentMargin(0);
        doc.setDefaultTextOption(option);
        doc.setPlainText(part);
        doc.setTextWidth(std::max(width, 1.0));
        // Not less than one line of the font, so an empty text still gets a usable height.
        return std::max(doc.size().height(), fm.height());
    };
    const int lines = ShownText::linesWithin(font, kMeasuredHeight);
    // The length alone settles this case, without any layout. The value returned only says "over
    // the limit"; it is not the text's real height.
    if (text.size() > 2 * ShownText::bound(width, lines))
        return kMeasuredHeight + 1; // taller however narrow its characters
    const QString shown = ShownText::cut(text, width, lines);
    // A guess at how many characters fill the measured height: lines times average characters a
    // line, plus one. With 250 lines, a width of 450 and an average of 7.5 that is 250 * 61 =
    // 15250. The lower bound of 1.0 keeps a font without a usable average from dividing by zero.
    const qsizetype first = qsizetype(ShownText::linesWithin(font, kMeasuredHeight) *
                                      (width / std::max(1.0, fm.averageCharWidth()) + 1));
    // Starting at 1000 for a text of 5000, starts of 1000, 2000 and 4000 characters are laid out,
    // then the whole. If the one of 2000 is already too tall, its height is returned and the rest
    // is never laid out.
    for (qsizetype n = std::max(first, 4 * ShownText::bound(width)); n < shown.size(); n *= 2) {
        const double h = height(shown.first(n));
        if (h > kMeasuredHeight)
            return h;
    }
    return height(shown);
}

// The preview's text may be shortened, so it must not be written back to the copy: that would lose
// everything after the cut.
QString shownText(const QString &text, bool editing)
{
    return editing ? text : ShownText::start(text, kPreviewChars);
}

} // namespace

// The base class is built before m_record is set, so work that needs the record waits for the
// body. The copy comes first because values() dereferences it, and finishSetup comes last, when
// the rows exist.
CompanyDetailViewController::CompanyDetailViewController(EntityCompany *company, PanelPlacement placement,
                                                         QWidget *parent)
    : CardPanel(Setup{placement, CardProfile::companyPanel(), CardSections::companyRelations(),
                      LinkedRecordRow::Config::companyPanel(), int(EntityCompany::Rel::contact),
                      QStringLiteral("companyDetailViewController"), QStringLiteral("nophoto-company_info"),
                      true},
                parent),
      m_record(company)
{
    m_company = std::make_unique<QMCompany>(m_record);
    readPhotoAhead();
    buildRows();
    finishSetup();
}

CompanyDetailViewController::~CompanyDetailViewController() = default;

Record *CompanyDetailViewController::record() const
{
    return m_record;
}

// Gives null for an outlet that was not registered. layoutDetails and setSeparators use the result
// unchecked, so their rows must be in m_rows before either runs.
RowItemView *CompanyDetailViewController::row(const QString &outlet) const
{
    const auto it = m_rows.find(outlet);
    return it == m_rows.end() ? nullptr : it->second;
}

void CompanyDetailViewController::buildRows()
{
    RowItemView *title = titleRow();
    m_rows[QStringLiteral("rowTitle")] = title;
    title->setDrawBackraund(true);
    m_name =
        textField(title, QStringLiteral("textFieldName"), QMLocalized("Name"), QMFont::SFUIDisplayMedium20());
    // Only typing gets past this test. In preview the field may hold a shortened title, and under
    // m_filling the text has just come from the copy.
    connect(m_name, &QPlainTextEdit::textChanged, this, [this] {
        if (m_filling || !editing())
            return;
        m_company->setTitle(m_name->text());
        layoutTitle();
    });

    RowItemView *details = addRow(QStringLiteral("rowDetails"), 40);
    details->setDrawLine(false);
    m_rows[QStringLiteral("rowDetails")] = details;
    m_labelDetails = new Label(QMLocalized("Details"), details);
    m_labelDetails->setObjectName(QStringLiteral("labelDetails"));
    m_labelDetails->setFont(QMFont::SFUIDisplayRegular14());
    m_labelDetails->setTextColor(QMColor::standartTextGrayColor());
    m_labelDetails->setGeometry(25, 11, 90, 18);
    m_details = textField(details, QStringLiteral("textFieldDetails"), QMLocalized("Details"),
                          QMFont::SFUIDisplayRegular14());
    // Works as the name's handler does; layoutDetails reads the copy to see whether there are
    // details, so the copy is set first.
    connect(m_details, &QPlainTextEdit::textChanged, this, [this] {
        if (m_filling || !editing())
            return;
        m_company->setDetails(m_details->text());
        layoutDetails();
    });
    m_buttonDeleteDetails = new ImageButton(DataConteiner::shared().iconDelete(), details);
    m_buttonDeleteDetails->setObjectName(QStringLiteral("buttonDeleteDetails"));
    m_buttonDeleteDetails->resize(14, 14);
    m_buttonDeleteDetails->hide();
    connect(m_buttonDeleteDetails, &QAbstractButton::clicked, this,
            &CompanyDetailViewController::clickButtonDeleteDetails);

    // The indent starts the separator's line at the value column, under the fields.
    auto separator = [this](const QString &outlet) {
        RowItemView *r = addRow(outlet, 20);
        r->setTagView(-1);
        r->setLineIndent(QSizeF(125, 0));
        m_rows[outlet] = r;
    };
    separator(QStringLiteral("rowSeperator1"));
    m_rows[QStringLiteral("rowPhones")] = addSectionRow(CardSections::Phones, QStringLiteral("rowPhones"));
    m_rows[QStringLiteral("rowAddress")] =
        addSectionRow(CardSections::Addresses, QStringLiteral("rowAddress"));
    m_rows[QStringLiteral("rowEmails")] = addSectionRow(CardSections::Emails, QStringLiteral("rowEmails"));
    m_rows[QStringLiteral("rowURLs")] = addSectionRow(CardSections::Urls, QStringLiteral("rowURLs"));
    separator(QStringLiteral("rowSeperator2"));
    m_rows[QStringLiteral("rowContact")] = addLinkedRow(QStringLiteral("rowContact"));
    // Installed last, when the field and the button that layoutDetails moves both exist.
    details->installEventFilter(this);
}

// The new copy is in place before the old one is destroyed at the end of the function, so values()
// never meets an empty pointer. References taken from company() earlier are invalid afterwards.
void CompanyDetailViewController::resetCopy()
{
    auto fresh = std::make_unique<QMCompany>(m_record);
    std::swap(fresh, m_company);
}

void CompanyDetailViewController::loadRows()
{
    {
        // Covers both fields and ends before the layout, so that typing is heard again afterwards.
        const QScopedValueRollback<bool> filling(m_filling, true);
        // Always set, so emptied texts do not keep stale ones.
        m_name->setText(shownText(m_company->title(), editing()));
        m_details->setText(shownText(m_company->details(), editing()));
    }
    m_name->setReadOnly(!editing());
    m_details->setReadOnly(!editing());
    m_name->setPlaceholderText(editing() ? QMLocalized("Name") : QString());
    m_details->setPlaceholderText(editing() ? QMLocalized("Details") : QString());
    layoutDetails();
    setSeparators();
}

// The 150 is the field's left edge of 125 and the 25 kept free at its right, as in layoutTitle: a
// row of 600 measures its title at 450.
double CompanyDetailViewController::titleHeight(const QFont &font, const QString &text, double rowWidth)
{
    return CardLayout::companyTitleHeight(measuredHeight(font, text, rowWidth - 150));
}

// The 175 is 125 before the field, then a gap of 10, the button's 14 and 26 at the right edge. The
// 22 is 11 above and 11 below: a text 100 high makes a row of 122, while one of 15 gives 37 and is
// raised to 40. A preview without details collapses to nothing.
double CompanyDetailViewController::detailHeight(const QFont &font, const QString &text, double rowWidth,
                                                 bool editing, bool hasDetails)
{
    if (!editing && !hasDetails)
        return 0;
    return std::max(measuredHeight(font, text, rowWidth - 175) + 22, 40.0);
}

// An empty name is measured as its placeholder, so the row keeps room for it. The field starts 32
// down and ends 12 above the row's bottom; the lower bounds of 10 keep its size positive in a very
// narrow or low row.
void CompanyDetailViewController::layoutTitle()
{
    RowItemView *title = titleRow();
    const double width = title->width();
    const QString name = m_name->text();
    const QString text = name.isEmpty() ? QMLocalized("Name") : name;
    const double h = titleHeight(m_name->font(), text, width);
    imageViewAvatar()->setGeometry(25, 14, 60, 60);
    m_name->setGeometry(kValueX, 32, std::max(int(width) - kValueX - 25, 10), std::max(int(h) - 32 - 12, 10));
    setRowHeight(title, h);
}

// Whether there are details is asked of the copy, not of the field. In a row 600 wide the field
// takes 425 from x = 125 and the button stands at 560, which leaves 26 after its 14.
void CompanyDetailViewController::layoutDetails()
{
    RowItemView *details = row(QStringLiteral("rowDetails"));
    const double width = details->width();
    const QString shown = m_details->text();
    const QString text = shown.isEmpty() ? QMLocalized("Details") : shown;
    const double h = detailHeight(m_details->font(), text, width, editing(), !m_company->details().isEmpty());
    const int fieldWidth = std::max(int(width) - kValueX - 10 - 14 - 26, 10);
    m_details->setGeometry(kValueX, 11, fieldWidth, std::max(int(h) - 22, 18));
    m_buttonDeleteDetails->move(kValueX + fieldWidth + 10, 11);
    setRowHeight(details, h);
}

// Looks at the stored record, so items added or removed only in the copy do not move the
// separators yet. A missing or deleted record counts as having no content.
void CompanyDetailViewController::setSeparators()
{
    CardLayout::CardContent content;
    if (m_record && !m_record->isDeleted()) {
        content.details = !m_record->details().isEmpty();
        content.phone = !m_record->phone().empty();
        content.email = !m_record->email().empty();
        content.url = !m_record->url().empty();
        content.address = !m_record->address().empty();
        content.linked = !m_record->contact().empty();
    }
    const auto [first, second] = CardLayout::companySeparators(content, editing());
    setRowHeight(row(QStringLiteral("rowSeperator1")), first);
    setRowHeight(row(QStringLiteral("rowSeperator2")), second);
}

QWidget *CompanyDetailViewController::firstField() const
{
    return m_name;
}

// Takes the full texts, not shownText's start, as the fields are being edited. The guard keeps the
// handlers from writing these texts back to the copy.
void CompanyDetailViewController::followWhileEditing()
{
    {
        const QScopedValueRollback<bool> filling(m_filling, true);
        // A text the user changed reads as typed: only the others change.
        m_name->setTextKeepingEnd(m_company->title());
        m_details->setTextKeepingEnd(m_company->details());
    }
    layoutDetails();
    setSeparators();
}

void CompanyDetailViewController::prepareDone()
{
    // Trimmed; left empty, the stored title stays (a rename saved in this
    // panel or elsewhere included).
    QString title = m_company->title().trimmed();
    if (title.isEmpty() && m_record)
        title = m_record->title();
    // Set only when it differs, so a title that needs no change is not written again. "  Acme "
    // becomes "Acme"; one of spaces alone falls back to the stored title.
    if (title != m_company->title())
        m_company->setTitle(title);
}

std::vector<QWidget *> CompanyDetailViewController::ownDeleteButtons() const
{
    return {m_buttonDeleteDetails};
}

// With the handler held off by m_filling, the copy is emptied here directly and the row is laid
// out once, after the copy has changed.
void CompanyDetailViewController::clickButtonDeleteDetails()
{
    {
        const QScopedValueRollback<bool> filling(m_filling, true);
        m_details->setPlainText(QString());
    }
    m_company->setDetails(QString());
    layoutDetails();
}

// The field and the button are placed by hand, so a new row width needs a new layout. The height
// set there depends on the width and not on the old height, so a resize it causes itself settles
// at once.
bool CompanyDetailViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == row(QStringLiteral("rowDetails")) && m_details)
        layoutDetails();
    return CardPanel::eventFilter(watched, event);
}
