/*
 * Asks for a date in a window-modal sheet and hands it to the callback given at construction. Show
 * calls the callback and closes with result 1; Cancel closes with 0 and leaves the callback alone.
 */
#include "calendar/GoToDateWindowController.h"

#include "model/QMDate.h"
#include "platform/Localization.h"
#include "uikit/chrome/DialogKeys.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/fields/Label.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

GoToDateWindowController::GoToDateWindowController(QWidget *parent,
                                                   std::function<void(const QDateTime &)> action)
    : QDialog(parent), m_action(std::move(action))
{
    setObjectName(QStringLiteral("goToDateWindow"));
    // A sheet of its window in the app's own chrome: no system title bar.
    // (A close-button hint would make Qt hand it a system frame again.)
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    // The dialog deletes itself once closed, so it must be created with new, and its creator
    // should not keep a plain pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QMLocalized("Go To Date"));
    const QFont font = QMFont::SFUIDisplayRegular14();

    m_labelGoToDate = new Label(QMLocalized("Go To Date"), this);
    m_labelGoToDate->setObjectName(QStringLiteral("labelGoToDate"));
    m_datePickerGoToDate = new CalendarClockPicker(this);
    m_datePickerGoToDate->setObjectName(QStringLiteral("datePickerGoToDate"));
    m_datePickerGoToDate->setShowsTime(false);
    m_datePickerGoToDate->setDateTime(QMDate::date());
    m_buttonCancel = new QPushButton(QMLocalized("Cancel"), this);
    m_buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    m_buttonShow = new QPushButton(QMLocalized("Show"), this);
    m_buttonShow->setObjectName(QStringLiteral("buttonShow"));
    m_buttonShow->setDefault(true);
    for (QWidget *w : std::initializer_list<QWidget *>{m_labelGoToDate, m_datePickerGoToDate, m_buttonCancel,
                                                       m_buttonShow})
        w->setFont(font);
    m_labelGoToDate->setTextColor(QMColor::standartTextColor());
    // palette() gives the current colours; the changed copy takes effect only through
    // setPalette().
    QPalette pal = m_datePickerGoToDate->palette();
    pal.setColor(QPalette::Text, QMColor::standartTextColor());
    pal.setColor(QPalette::WindowText, QMColor::standartTextColor());
    m_datePickerGoToDate->setPalette(pal);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_buttonCancel);
    buttons->addWidget(m_buttonShow);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(m_labelGoToDate);
    layout->addWidget(m_datePickerGoToDate);
    layout->addLayout(buttons);
    // The window keeps to the layout's size hint and cannot be resized by hand; longer translated
    // texts make it wider.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_buttonShow, &QPushButton::clicked, this, &GoToDateWindowController::actionShow);
    connect(m_buttonCancel, &QPushButton::clicked, this, &GoToDateWindowController::actionCancel);
    // The arrows move the picked day from the start; Return shows the date
    // even while the date picker has the focus.
    m_datePickerGoToDate->calendar()->setFocus(Qt::OtherFocusReason);
    DialogKeys::install(this, m_buttonShow, m_buttonCancel);
}

void GoToDateWindowController::actionShow()
{
    // An empty callback is allowed, and Show then just closes. The callback runs before done(),
    // while the dialog is still open, so anything it shows appears above or beside the sheet.
    if (m_action)
        m_action(m_datePickerGoToDate->dateTime());
    done(1);
}

void GoToDateWindowController::actionCancel()
{
    done(0);
}

void GoToDateWindowController::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    // A frameless window has no border of its own, so a thin one is drawn. The pen is centred on
    // its path, and the half-point inset puts the line fully on the outermost pixels: at a width
    // of 300 it runs from 0.5 to 299.5, covering pixels 0 and 299.
    p.setPen(QPen(QColor(0, 0, 0, 46), 1));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
