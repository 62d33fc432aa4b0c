/*
 * Builds the scroll area with the note's fields, measures their texts and moves the widgets to
 * finished frames. A layout pass takes its width from layoutWidth(), gets text sizes from
 * measure() while NoteLayout computes the frames, and ends in place(); hover() then needs those
 * same frames. Measuring and placing must agree on width, font and wrap mode, or a text would not
 * fit the frame made for it. The widgets belong to their Qt parents, the contact pop-up to this
 * object.
 */
#include "notes_search/notes/NoteFields.h"

#include "notes_search/notes/NoteContactButton.h"
#include "notes_search/notes/NoteContactPopUp.h"
#include "shell/DataConteiner.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/rows/EditorTextField.h"
#include "uikit/rows/LongTextEdit.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/TextPieces.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

namespace
{
constexpr int kScrollBarSpace = 20;

ImageButton *deleteButton(QWidget *parent, const QString &name, const QPixmap &icon)
{
    auto *button = new ImageButton(icon, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->hide();
    return button;
}

// A plain text field drops the shaped glyphs of a paragraph as soon as it
// has laid it out, then shapes its lines again to paint them and to place
// the cursor: for a long paragraph, on every keystroke. Its paragraphs keep
// them instead (a note's text is at most a few hundred kilobytes).
void keepShapes(QPlainTextEdit *field)
{
    // The setting belongs to each paragraph's own layout, so new paragraphs need it too. A line
    // break typed at position 5 gives from 5 and added 1: the loop covers the paragraph before the
    // break and the one after it.
    QTextDocument *document = field->document();
    QObject::connect(document, &QTextDocument::contentsChange, field,
                     [document](int from, int /*removed*/, int added) {
                         const QTextBlock last = document->findBlock(from + added);
                         for (QTextBlock b = document->findBlock(from); b.isValid(); b = b.next()) {
                             b.layout()->setCacheEnabled(true);
                             if (b == last)
                                 break;
                         }
                     });
}

} // namespace

NoteFields::NoteFields(QWidget *owner, const QString &scrollName)
{
    scroll = new QScrollArea(owner);
    scroll->setObjectName(scrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    // The document keeps the size that place() gives it instead of following the viewport.
    scroll->setWidgetResizable(false);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    document = new QWidget;
    document->setObjectName(QStringLiteral("documentViewScroll"));
    document->setAutoFillBackground(false);
    // The scroll area takes ownership of the document, which was made without a parent.
    scroll->setWidget(document);

    viewTitle = new QWidget(document);
    viewTitle->setObjectName(QStringLiteral("viewTitle"));
    title = EditorTextField::make(viewTitle, "textFieldTitle", QString());
    // measure() and looksTaller() read the font from the field, so it must be set before the first
    // layout.
    title->setFont(QMFont::SFUIDisplayLight20());
    keepShapes(title);

    const QPixmap deleteIcon = DataConteiner::shared().iconDelete();
    deleteContact = deleteButton(document, QStringLiteral("buttonDeleteContact"), deleteIcon);
    popUpContact = new NoteContactButton(document);
    popUpContact->setObjectName(QStringLiteral("popupButtonContact"));
    popUpContact->setItemFont(QMFont::SFUIDisplayRegular14());
    popUpContact->setTitleFont(QMFont::SFUIDisplayRegular14());
    // Needs the finished button, because it hooks into the button's prepareMenu at once.
    m_contacts = std::make_unique<NoteContactPopUp>(popUpContact);

    viewDetail = new QWidget(document);
    viewDetail->setObjectName(QStringLiteral("viewDetail"));
    detail = EditorTextField::make(viewDetail, "textFieldDetail", QString());
    keepShapes(detail);
    deleteDetail = deleteButton(document, QStringLiteral("buttonDeleteDetail"), deleteIcon);
}

// Defined here, where NoteContactPopUp is a complete type, as the unique_ptr needs to delete it.
NoteFields::~NoteFields() = default;

QRect NoteFields::pixels(const QRectF &r)
{
    // Position is rounded down and size up, each on its own: x 10.4 with width 20.2 becomes 10
    // with 21.
    return QRect(int(std::floor(r.x())), int(std::floor(r.y())), int(std::ceil(r.width())),
                 int(std::ceil(r.height())));
}

qreal NoteFields::layoutWidth(bool taller) const
{
    // The document's height is still that of the last place(), so a caller about to show a longer
    // text passes taller itself. The argument can add the scroll bar's room but never take it
    // away. A scroll area 400 wide gives 380 with the room and 400 without.
    taller = taller || document->height() > scroll->height();
    return std::max(0, scroll->width() - (taller ? kScrollBarSpace : 0));
}

bool NoteFields::looksTaller(qsizetype titleLength, qsizetype detailLength) const
{
    // At least 1, since the estimate divides by it.
    const qreal width = std::max(1, scroll->width() - kScrollBarSpace);
    qreal height = 0;
    for (const auto &[field, length] : {std::pair<const QPlainTextEdit *, qsizetype>{title, titleLength},
                                        std::pair<const QPlainTextEdit *, qsizetype>{detail, detailLength}}) {
        const QFontMetricsF metrics(field->font());
        // 1000 characters of 7 pixels in a width of 380 make 18.4 lines, counted as 19. Only
        // lengths are known here, so line breaks are not counted and many short paragraphs can
        // turn out taller than this says.
        height += std::ceil(qreal(length) * metrics.averageCharWidth() / width) * metrics.lineSpacing();
    }
    return height > scroll->height();
}

QSizeF NoteFields::measure(NoteLayout::Text text, qreal width, qreal limit) const
{
    // The document's text: a long line as the pieces the field lays out.
    const QPlainTextEdit *field = text == NoteLayout::Text::Title    ? title
                                  : text == NoteLayout::Text::Detail ? detail
                                                                     : nullptr;
    // The default QSizeF is invalid, with -1 for both sides, so the owner has to answer for the
    // date and the contact name before it calls this.
    if (!field)
        return QSizeF();
    const QString laidOut = field->toPlainText();
    // An empty text measures as zero, so an empty field takes its size from the placeholder
    // instead.
    return NoteLayout::measureText(laidOut.isEmpty() ? field->placeholderText() : laidOut, field->font(),
                                   width, limit);
}

// Lets the owner compute frames before setText() fills the field. The result has to match what the
// other overload returns afterwards, or the next layout would move everything.
QSizeF NoteFields::measure(NoteLayout::Text text, const QString &shown, qreal width, qreal limit) const
{
    const QPlainTextEdit *field = text == NoteLayout::Text::Title    ? title
                                  : text == NoteLayout::Text::Detail ? detail
                                                                     : nullptr;
    if (!field)
        return QSizeF();
    if (shown.isEmpty())
        return NoteLayout::measureText(field->placeholderText(), field->font(), width, limit);
    // Measured as setText will hold it: each piece of a long line a line.
    QList<TextPieces::Piece> pieces = TextPieces::pieces(shown);
    for (TextPieces::Piece &piece : pieces)
        piece.continues = false;
    return NoteLayout::measureText(TextPieces::joined(pieces), field->font(), width, limit);
}

void NoteFields::setText(LongTextEdit *field, const QString &text)
{
    // One paragraph with a place to break is enough for wrapping at words; a text with none wraps
    // anywhere. Changing the mode after the text is in would wrap it all a second time.
    const QTextOption::WrapMode mode = NoteLayout::wrapMode(text);
    if (field->wordWrapMode() != mode)
        field->setWordWrapMode(mode);
    field->setText(text);
}

// Sets geometry only: the frames' flags for what is shown, such as titleShown and popUpShown, are
// left to the owner.
void NoteFields::place(const NoteLayout::Frames &f, qreal width)
{
    // Each field wraps as its text was measured, typed text included.
    for (LongTextEdit *field : {title, detail}) {
        // Typing can add the first space to an unbroken text, which changes its mode without
        // passing through setText().
        const QTextOption::WrapMode mode = NoteLayout::wrapMode(field->text());
        if (field->wordWrapMode() != mode)
            field->setWordWrapMode(mode);
    }
    viewTitle->setGeometry(pixels(f.title));
    // The field fills its container, so the container's geometry has to be set first.
    title->setGeometry(viewTitle->rect());
    deleteContact->setGeometry(pixels(f.deleteContact));
    popUpContact->setGeometry(pixels(f.popUp));
    viewDetail->setGeometry(pixels(f.detail));
    detail->setGeometry(viewDetail->rect());
    deleteDetail->setGeometry(pixels(f.deleteDetail));
    // This height is what the next layoutWidth() compares with the view.
    document->resize(int(width), int(std::ceil(f.documentHeight)));
    // Text laid out in place never scrolls inside its field; a text taller
    // than its field keeps where the user scrolled it to.
    if (!f.titleScrolls)
        title->verticalScrollBar()->setValue(0);
    if (!f.detailScrolls)
        detail->verticalScrollBar()->setValue(0);
}

void NoteFields::hover(const QPointF &point, const NoteLayout::Frames &f)
{
    // Only the height of the pointer counts, so it can travel sideways from the value to the
    // button without hiding it. The mode is not looked at here: the caller decides when the
    // pointer matters.
    deleteContact->setVisible(NoteLayout::inBand(point.y(), f.popUp));
    deleteDetail->setVisible(NoteLayout::inBand(point.y(), f.detail));
}
