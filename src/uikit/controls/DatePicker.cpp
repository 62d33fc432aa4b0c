#include "uikit/controls/DatePicker.h"

#include "platform/Clock.h"
#include "platform/Localization.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/DatePickerDelegate.h"
#include "uikit/controls/DateText.h"
#include "uikit/popover/Popover.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

DatePicker::DatePicker(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("datePickerField"));
    // In the Tab chain, so that a field its delegate lets take focus can be
    // reached from the keyboard; the others pass focus on (focusInEvent).
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    m_editor = new QLineEdit(this);
    m_editor->setObjectName(QStringLiteral("datePickerEditor"));
    m_editor->setFrame(false);
    m_editor->setTextMargins(0, 0, 0, 0);
    m_editor->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; padding: 0 0 0 0; }"));
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, QMColor::standartTextColor());
    m_editor->setPalette(palette);
    m_editor->hide();
    m_editor->installEventFilter(this);
    connect(m_editor, &QLineEdit::returnPressed, this, &DatePicker::commitEditing);
    startValue();
}

DatePicker::~DatePicker()
{
    // The popover is a window of its own: it goes with the field, quietly.
    if (m_popover) {
        m_popover->disconnect(this);
        delete m_popover;
    }
}

void DatePicker::startValue()
{
    m_isSomeday = false;
    m_showCheckBox = false;
    if (m_popover) {
        m_popover->disconnect(this);
        m_popover->deleteLater();
    }
    m_popover = nullptr;
    m_controller = nullptr;
    m_checked = false;
    m_popoverTitle.reset();
    m_checkBoxTitle.reset();
    m_showingPopover = false;
    setShowClock(true);
    setDateValue(Clock::now());
    setFont(QMFont::SFUIDisplayRegular14());
    m_editor->setFont(font());
}

DatePickerController *DatePicker::controller() const
{
    const_cast<DatePicker *>(this)->makePopover();
    return m_controller;
}

Popover *DatePicker::popover() const
{
    const_cast<DatePicker *>(this)->makePopover();
    return m_popover;
}

void DatePicker::makePopover()
{
    if (m_popover && m_controller)
        return;
    if (m_popover) {
        m_popover->disconnect(this);
        m_popover->deleteLater();
    }
    m_popover = new Popover(this);
    m_controller = new DatePickerController;
    m_popover->setContentWidget(m_controller);
    connect(m_popover, &Popover::willShow, this, [this] { m_showingPopover = true; });
    connect(m_popover, &Popover::didClose, this, &DatePicker::popoverDidClose);
    // A press on the field while the popover is open has closed it already.
    connect(m_popover, &Popover::anchorPressed, this, [this] {
        m_showingPopover = true; // it was showing when the press came
        clickOnField();
    });
    connect(m_controller->buttonDone(), &QPushButton::clicked, this, &DatePicker::clickDone);
    connect(m_controller->buttonCancel(), &QPushButton::clicked, this, &DatePicker::clickClose);
    connect(m_controller->checkBox(), &QCheckBox::clicked, this, &DatePicker::checkBoxChange);
    // What the field was given meanwhile.
    m_controller->setPickersElements(m_elements);
    if (m_minDate.isValid())
        m_controller->setPickersMinimum(m_minDate);
    if (m_maxDate.isValid())
        m_controller->setPickersMaximum(m_maxDate);
    m_controller->setPickersDate(m_dateValue);
    m_controller->checkBox()->setChecked(m_checked);
    if (m_popoverTitle)
        m_controller->titlePopover()->setText(*m_popoverTitle);
    if (m_checkBoxTitle)
        m_controller->checkBox()->setText(*m_checkBoxTitle);
}

void DatePicker::setShowClock(bool show)
{
    m_showClock = show;
    setDatePickerElements(show ? ElementsDateTime : ElementsDate);
}

void DatePicker::setDatePickerElements(unsigned elements)
{
    m_elements = elements;
    if (m_controller)
        m_controller->setPickersElements(elements);
    settextFormat();
}

void DatePicker::setIsSomeday(bool someday)
{
    m_isSomeday = someday;
    m_checked = someday;
    if (m_controller)
        m_controller->checkBox()->setChecked(someday);
    settextFormat();
}

void DatePicker::setDateValue(const QDateTime &date)
{
    m_dateValue = date;
    if (m_controller)
        m_controller->setPickersDate(date);
    settextFormat();
}

void DatePicker::setMinDate(const QDateTime &date)
{
    m_minDate = date;
    if (m_controller)
        m_controller->setPickersMinimum(date);
    if (m_dateValue.isValid() && m_minDate.isValid() && m_dateValue < m_minDate)
        setDateValue(m_minDate);
}

void DatePicker::setMaxDate(const QDateTime &date)
{
    m_maxDate = date;
    if (m_controller)
        m_controller->setPickersMaximum(date);
    if (m_dateValue.isValid() && m_maxDate.isValid() && m_dateValue > m_maxDate)
        setDateValue(m_maxDate);
}

void DatePicker::setPopoverTitle(const QString &title)
{
    m_popoverTitle = title;
    if (m_controller)
        m_controller->titlePopover()->setText(title);
}

void DatePicker::setCheckBoxTitle(const QString &title)
{
    m_checkBoxTitle = title;
    if (m_controller)
        m_controller->checkBox()->setText(title);
}

int DatePicker::checkBoxState() const
{
    // The user ticks the box in the popover: it holds the state once made.
    return (m_controller ? m_controller->checkBox()->isChecked() : m_checked) ? 1 : 0;
}

void DatePicker::setCheckBoxState(int state)
{
    m_checked = state != 0;
    if (m_controller)
        m_controller->checkBox()->setChecked(m_checked);
}

QString DatePicker::noneString() const
{
    if (m_noneString.isEmpty())
        const_cast<DatePicker *>(this)->m_noneString = QMLocalized("None");
    return m_noneString;
}

void DatePicker::settextFormat()
{
    if (m_isSomeday)
        m_text = QMLocalized("Someday");
    else if (!m_dateValue.isValid())
        m_text = noneString();
    else
        m_text = DateText::medium(m_dateValue, m_elements == ElementsDateTime);
    // A date set while the user edits shows, unless the user has typed.
    if (isEditing() && m_editor->text() == m_editStart)
        resetEditor();
    updateGeometry();
    update();
}

QSize DatePicker::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_text) + 4, std::max(22, fm.height() + 4)};
}

void DatePicker::paintEvent(QPaintEvent *)
{
    // Text only: no background, no focus ring. While the date is typed the
    // editor shows it.
    if (isEditing())
        return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(QMColor::standartTextColor());
    const QRect r = rect().adjusted(2, 0, -2, 0);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(m_text, Qt::ElideRight, r.width()));
}

void DatePicker::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QPointer<DatePicker> self(this);
    clickOnField();
    // A click that opened nothing lets a field that may take focus be typed in.
    if (self && !m_showingPopover && !isEditing() && mayTakeFocus())
        setFocus(Qt::MouseFocusReason);
}

void DatePicker::showDatePicker()
{
    clickOnField();
}

void DatePicker::clickOnField()
{
    QPointer<DatePicker> self(this);
    if (m_delegate)
        m_delegate->datePickerMouseDown(this);
    if (!self)
        return;
    makePopover();
    const bool checked = m_controller->checkBox()->isChecked();
    m_controller->setPickersDate(m_dateValue.isValid() ? m_dateValue : Clock::now());
    m_controller->setPickersEnabled(!checked);
    linkPickers(!checked);
    if (m_showingPopover) {
        hiddenDatePickerPopover();
        if (mayTakeFocus())
            setFocus(Qt::MouseFocusReason);
    } else {
        showDatePickerPopover();
    }
}

void DatePicker::linkPickers(bool linked)
{
    makePopover();
    m_controller->setLinked(linked);
    if (linked)
        m_controller->datePicker()->setDateTime(m_controller->chosenDateTime());
}

static PopoverEdge popoverEdgeFor(unsigned rectEdge)
{
    // Edges of the field's rectangle: 0 left, 1 top, 2 right, 3 bottom.
    switch (rectEdge) {
    case 0:
        return PopoverEdge::Left;
    case 2:
        return PopoverEdge::Right;
    case 3:
        return PopoverEdge::Below;
    default:
        return PopoverEdge::Above;
    }
}

void DatePicker::showDatePickerPopover()
{
    if (!m_showPopover)
        return;
    QPointer<DatePicker> self(this);
    if (m_delegate)
        m_delegate->datePickerWillShowPopover(this);
    if (!self)
        return;
    if (m_delegate) {
        const std::optional<bool> should = m_delegate->datePickerShouldShowPopover(this);
        if (!self || (should && !*should))
            return;
    }
    createPickerView();
    m_popover->showRelativeToRect(rect(), this, popoverEdgeFor(m_preferredEdge));
    if (QWidget *w = window())
        w->raise();
}

void DatePicker::createPickerView()
{
    makePopover();
    m_popover->setContentSize(m_controller->layoutContent(m_showCheckBox));
}

void DatePicker::hiddenDatePickerPopover()
{
    if (m_popover)
        m_popover->closePopover();
    if (m_showingPopover)
        popoverDidClose();
}

void DatePicker::popoverDidClose()
{
    if (!m_showingPopover)
        return;
    m_showingPopover = false;
    if (m_delegate)
        m_delegate->datePickerDidHide(this);
}

void DatePicker::clickDone()
{
    if (m_delegate) {
        m_delegate->datePickerClickButtonDone(this, m_dateValue, m_controller->chosenDateTime(),
                                              m_controller->checkBox()->isChecked() ? 1 : 0);
    }
}

void DatePicker::clickClose()
{
    if (m_delegate)
        m_delegate->datePickerClickButtonClose(this);
}

void DatePicker::checkBoxChange()
{
    QPointer<DatePicker> self(this);
    if (m_delegate)
        m_delegate->datePickerChangeStateCheckBox(m_controller->checkBox(), this);
    if (!self || !m_controller)
        return;
    // Link or unlink the pickers; whether they are enabled changes only at
    // the next opening.
    linkPickers(!m_controller->checkBox()->isChecked());
}

bool DatePicker::mayTakeFocus() const
{
    if (!m_delegate)
        return false;
    const std::optional<bool> should =
        m_delegate->datePickerShouldShowPopover(const_cast<DatePicker *>(this));
    return should && !*should;
}

void DatePicker::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (!mayTakeFocus())
        refuseFocus(event->reason());
    else
        beginEditing(event->reason());
}

void DatePicker::refuseFocus(Qt::FocusReason reason)
{
    // Tabbing onto a field that does not take focus (or a window handing it
    // its first focus) goes on to the next widget, over a few such fields in
    // a row (a start and a due date); a longer chain ends with no focus,
    // never in a loop.
    static int passing = 0;
    if (passing < 8 && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                        reason == Qt::ActiveWindowFocusReason)) {
        ++passing;
        focusNextPrevChild(reason != Qt::BacktabFocusReason);
        --passing;
    }
    if (hasFocus())
        clearFocus();
}

bool DatePicker::isEditing() const
{
    return m_editor && m_editor->isVisible();
}

QString DatePicker::editableText() const
{
    // A field showing no date or "Someday" starts empty.
    if (m_isSomeday || !m_dateValue.isValid())
        return QString();
    return m_text;
}

void DatePicker::resetEditor()
{
    m_editStart = editableText();
    m_editor->setText(m_editStart);
    m_editor->selectAll();
}

void DatePicker::beginEditing(Qt::FocusReason reason)
{
    if (isEditing())
        return;
    m_editor->setGeometry(rect().adjusted(2, 0, -2, 0));
    resetEditor();
    // Out of the Tab chain while its editor is in it, so that Shift+Tab
    // leaves the field instead of landing on it again.
    setFocusPolicy(Qt::NoFocus);
    m_editor->show();
    m_editor->setFocus(reason);
    update();
}

void DatePicker::commitEditing()
{
    if (!isEditing())
        return;
    const QString typed = m_editor->text();
    if (typed == m_editStart)
        return;
    QDateTime date = DateText::parse(typed, m_elements == ElementsDateTime, m_dateValue);
    if (!date.isValid()) {
        // Not a date: the field keeps the date it had.
        resetEditor();
        return;
    }
    if (m_minDate.isValid() && date < m_minDate)
        date = m_minDate;
    if (m_maxDate.isValid() && date > m_maxDate)
        date = m_maxDate;
    if (m_isSomeday)
        setIsSomeday(false);
    setDateValue(date);
    resetEditor();
    emit dateValueEdited(date);
}

void DatePicker::endEditing()
{
    if (!isEditing())
        return;
    commitEditing();
    m_editor->hide();
    setFocusPolicy(Qt::TabFocus);
    update();
}

bool DatePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::FocusOut) {
            // Leaving the field applies the typed date. A menu or a popup
            // taking focus for a moment, or another window becoming active,
            // is no leaving: the typing goes on when the focus comes back.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason &&
                reason != Qt::ActiveWindowFocusReason)
                endEditing();
        } else if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape) {
                resetEditor();
                return true;
            }
            if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                leaveByKeyboard(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DatePicker::leaveByKeyboard(bool forward)
{
    // The editor's own place in the Tab chain is not the field's: go on from
    // the field to its neighbour that takes focus.
    QWidget *target = nullptr;
    for (QWidget *w = forward ? nextInFocusChain() : previousInFocusChain(); w && w != this;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w == m_editor || isAncestorOf(w) || w->window() != window())
            continue;
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            target = w;
            break;
        }
    }
    endEditing();
    if (target)
        target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    else
        clearFocus();
}

void DatePicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isEditing())
        m_editor->setGeometry(rect().adjusted(2, 0, -2, 0));
}
