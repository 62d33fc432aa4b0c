#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextOption>
#include <functional>

// Where the note editors (the note panel and the new-note window) put
// their controls: a pure function of the measured texts, the mode and the
// document's width. Frames are in the document view, y growing downwards.
class NoteLayout
{
public:
    enum class Text { CreateDate, Title, ContactName, Detail };
    // A title or details longer than this shows its start and an ellipsis
    // until Edit: a field lays out all it holds before it can show.
    static constexpr qsizetype PreviewChars = 4000;
    // A text longer than PreviewChars gets a field at most this tall in
    // Edit and scrolls inside it, so that only its start is ever measured.
    static constexpr qreal TallestField = 5000;
    // The size of what the control shows (its text, or its placeholder when
    // the text is empty) wrapped in `width`.
    using Measure = std::function<QSizeF(Text text, qreal width)>;

    struct Input {
        qreal width = 0; // the document view's width
        bool editing = false;
        bool hasDateLabel = true; // the panel has one, the window none
        bool hasContact = false;  // the contact line has a name
        bool titleEmpty = false;  // the title field's text
        // The chosen pop-up item's title width (plus its image's).
        qreal popUpTitleWidth = 0;
        // What the pop-up and its delete button may not reach past; below 0:
        // the document width.
        qreal popUpLimit = -1;
        // A title or details measured taller than this gets a frame this
        // tall (its field scrolls inside it); below 0: no limit.
        qreal tallestTitle = -1;
        qreal tallestDetail = -1;
        Measure measure;
    };

    struct Frames {
        QRectF createDate, title, deleteContact, popUp, avatar, name, goTo, detail, deleteDetail;
        qreal documentHeight = 0;
        bool titleShown = true;
        bool popUpShown = false;       // edit mode
        bool contactLineShown = false; // preview with a contact
        // The field is shorter than its text (tallestTitle/-Detail).
        bool titleScrolls = false;
        bool detailScrolls = false;
    };

    static Frames frames(const Input &in);
    // A text's size in the font wrapped in `width` (unbounded height); a
    // trailing line break counts as a line, as a text field shows it. The
    // last few sizes are kept: the layout asks for the same ones often.
    // With a limit (0 or more) the height is exact up to it; a taller text
    // answers some height above it, measured no further than that.
    static QSizeF measureText(const QString &text, const QFont &font, qreal width, qreal limit = -1);
    // What a title's or details' field shows: the whole text in Edit, else
    // the start of a text longer than PreviewChars and an ellipsis.
    static QString shownText(const QString &text, bool editing);
    // Whether a field showing this text gets a height limit in Edit.
    static bool isLong(const QString &shown) { return shown.size() > PreviewChars; }
    // How a field showing text wraps it: at word boundaries, or anywhere in
    // a word longer than a line; where no paragraph of the text has a place
    // to break but its characters, breaking anywhere gives the same lines
    // and takes time in proportion to the text, where Qt's word wrapping
    // takes it in proportion to its square.
    static QTextOption::WrapMode wrapMode(const QString &text);
    // The pop-up at x narrowed to its title: title + 25, or, when that would
    // reach past `limit`, what is left of it less 10.
    static qreal narrowedPopUpWidth(qreal x, qreal titleWidth, qreal limit);
    // Whether a pointer at y is within the row's band (edges included; x is
    // not looked at): its delete button shows then.
    static bool inBand(qreal y, const QRectF &row);
};
