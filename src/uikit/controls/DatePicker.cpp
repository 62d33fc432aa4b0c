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
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

DatePicker::DatePicker(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("datePickerField"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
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
    m_showingPopover = false;
    setShowClock(true);
    setDateValue(Clock::now());
    setFont(QMFont::SFUIDisplayRegular14());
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
    // Text only: no background, no focus ring.
    QPainter p(this);
    p.setFont(font());
    p.setPen(QMColor::standartTextColor());
    const QRect r = rect().adjusted(2, 0, -2, 0);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(m_text, Qt::ElideRight, r.width()));
}

void DatePicker::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    clickOnField();
}

void DatePicker::showDatePicker() { clickOnField(); }

void DatePicker::clickOnField()
{
    QPointer<DatePicker> self(this);
    if (m_delegate)
        m_delegate->datePickerMouseDown(this);
    if (!self)
        return;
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
    m_controller->setLinked(linked);
    if (linked)
        m_controller->datePicker()->setDateTime(m_controller->datePickerText()->dateTime());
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
        m_delegate->datePickerClickButtonDone(this, m_dateValue, m_controller->datePickerText()->dateTime(),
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
    const std::optional<bool> should = m_delegate->datePickerShouldShowPopover(const_cast<DatePicker *>(this));
    return should && !*should;
}

void DatePicker::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (!mayTakeFocus())
        clearFocus();
}
