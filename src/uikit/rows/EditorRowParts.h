#pragma once

#include <QFont>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <functional>

class DatePicker;
class DatePickerDelegate;
class QBoxLayout;
class QCheckBox;
class QMPopUpButton;
class QPushButton;
class QWidget;
class RowItemView;

// The views an editor's rows are made of, made the one way every editor
// shows them.
class EditorRowParts
{
public:
    // A row with a height constraint (height: its shown height), or without
    // one for a negative height, its divider 20 in from both edges, stacked
    // at the end of the stack.
    static RowItemView *stackedRow(QBoxLayout *stack, QWidget *document, qint64 tag, const QString &stringTag,
                                   double height, const QString &name);

    // A check box side × side (a title row's done box).
    static QCheckBox *checkBox(QWidget *parent, const QString &name, int side);

    // A borderless button with a pointing hand.
    static QPushButton *flatButton(QWidget *parent, const QString &name);

    // A row's delete button: a flat button with the 14 × 14 icon, of the size.
    static QPushButton *deleteButton(QWidget *parent, const QString &name, const QPixmap &icon,
                                     const QSize &size, std::function<void()> clicked);

    // A pop-up button 24 high with its items and title in the font.
    static QMPopUpButton *popUpButton(QWidget *parent, const QString &name, const QFont &font,
                                      std::function<void(int)> chosen);

    // A date field of the kind (see DatePicker::typePicker), empty, 24 high.
    static DatePicker *datePicker(QWidget *parent, const QString &name, int kind,
                                  DatePickerDelegate *delegate);
};
