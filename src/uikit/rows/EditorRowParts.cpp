/*
 * Builds the widgets of an editor's rows with their shared look and wires the callbacks the caller
 * hands in. Each control is created under the given parent, which then owns it, and is returned
 * without being placed: laying it out is the caller's part. Only stackedRow also adds what it
 * makes to a layout, so the order of its calls is the order of the rows.
 */
#include "uikit/rows/EditorRowParts.h"

#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/popover/Popover.h"
#include "uikit/rows/RowItemView.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QIcon>
#include <QPushButton>

RowItemView *EditorRowParts::stackedRow(QBoxLayout *stack, QWidget *document, qint64 tag,
                                        const QString &stringTag, double height, const QString &name)
{
    RowItemView *row = nullptr;
    // A height of 0 is not negative: such a row gets a height constraint and can be shown later by
    // changing it, which EditorRows::setRowHeight does only for rows that have one.
    if (height < 0) {
        row = new RowItemView(document);
        row->setTagView(tag);
        row->setStringTag(stringTag);
    } else {
        row = new RowItemView(tag, stringTag, height, document);
    }
    row->setObjectName(name);
    row->setLineIndent(QSizeF(20, 20));
    stack->addWidget(row);
    return row;
}

QCheckBox *EditorRowParts::checkBox(QWidget *parent, const QString &name, int side)
{
    auto *box = new QCheckBox(parent);
    box->setObjectName(name);
    box->setFixedSize(side, side);
    return box;
}

QPushButton *EditorRowParts::flatButton(QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // A flat button may still paint its panel while pressed; the style sheet removes that too.
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    return b;
}

QPushButton *EditorRowParts::deleteButton(QWidget *parent, const QString &name, const QPixmap &icon,
                                          const QSize &size, std::function<void()> clicked)
{
    QPushButton *b = flatButton(parent, name);
    b->setIcon(QIcon(icon));
    b->setIconSize(QSize(14, 14));
    b->setFixedSize(size);
    // The button is the connection's context, so the callback lives as long as the button, and
    // what it captures must last as long. It must hold a callable, since calling an empty
    // std::function throws.
    QObject::connect(b, &QPushButton::clicked, b, [clicked = std::move(clicked)] { clicked(); });
    return b;
}

QMPopUpButton *EditorRowParts::popUpButton(QWidget *parent, const QString &name, const QFont &font,
                                           std::function<void(int)> chosen)
{
    auto *popUp = new QMPopUpButton(parent);
    popUp->setObjectName(name);
    popUp->setItemFont(font);
    popUp->setTitleFont(font);
    popUp->setFixedHeight(24);
    popUp->setActionSelectedIndex(std::move(chosen));
    return popUp;
}

DatePicker *EditorRowParts::datePicker(QWidget *parent, const QString &name, int kind,
                                       DatePickerDelegate *delegate)
{
    auto *picker = new DatePicker(parent);
    picker->setObjectName(name);
    picker->setTypePicker(kind);
    picker->setDelegatePicker(delegate);
    // A null QDateTime is how the field starts without a date.
    picker->setDateValue(QDateTime());
    picker->setFixedHeight(24);
    return picker;
}
