#pragma once

#include "notes_search/notes/NoteLayout.h"
#include "uikit/rows/LongTextEdit.h"

#include <QPointF>
#include <QRect>
#include <memory>

class ImageButton;
class NoteContactButton;
class NoteContactPopUp;
class QScrollArea;
class QWidget;

// The fields both note editors (the note panel and the new-note window)
// show: a scroll area whose document holds the title, the contact pop-up
// and the details, each of the last two with its delete button (hidden
// until the pointer comes near). The owner connects them, places the
// scroll area and lays the document out with NoteLayout.
class NoteFields
{
public:
    NoteFields(QWidget *owner, const QString &scrollName);
    ~NoteFields();
    NoteFields(const NoteFields &) = delete;
    NoteFields &operator=(const NoteFields &) = delete;

    QScrollArea *scroll = nullptr;
    QWidget *document = nullptr;
    QWidget *viewTitle = nullptr;
    LongTextEdit *title = nullptr;
    ImageButton *deleteContact = nullptr;
    NoteContactButton *popUpContact = nullptr;
    QWidget *viewDetail = nullptr;
    LongTextEdit *detail = nullptr;
    ImageButton *deleteDetail = nullptr;

    NoteContactPopUp &contacts() const { return *m_contacts; }

    // The width the document lays out at: the scroll area's, less room
    // for the scroll bar while the document is taller than its view (or
    // when it will be).
    qreal layoutWidth(bool taller = false) const;
    // Whether texts of these lengths in the title and details look too long
    // for the view at a glance (without laying them out).
    bool looksTaller(qsizetype titleLength, qsizetype detailLength) const;
    // The title's or the details' size as shown (the placeholder while
    // empty) wrapped in `width`, exact up to `limit` when that is 0 or
    // more (NoteLayout::measureText); other texts are the owner's.
    QSizeF measure(NoteLayout::Text text, qreal width, qreal limit = -1) const;
    // The same for the text the field is about to show.
    QSizeF measure(NoteLayout::Text text, const QString &shown, qreal width, qreal limit = -1) const;
    // Shows text in the title or details field, wrapped as wrapMode() says
    // before it is laid out; a long line is held in pieces.
    static void setText(LongTextEdit *field, const QString &text);
    // Puts the fields at their frames and sizes the document.
    void place(const NoteLayout::Frames &frames, qreal width);
    // Each delete button shows while the pointer is in its row's band.
    void hover(const QPointF &documentPoint, const NoteLayout::Frames &frames);

    // A frame in whole pixels, covering it.
    static QRect pixels(const QRectF &frame);

private:
    std::unique_ptr<NoteContactPopUp> m_contacts;
};
