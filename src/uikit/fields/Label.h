#pragma once

#include <QLabel>

// A text that is only shown: no border, no background, not editable, not
// selectable, no focus ring. Always plain text, never rich text.
class Label : public QLabel
{
    Q_OBJECT
public:
    explicit Label(QWidget *parent = nullptr);
    explicit Label(const QString &text, QWidget *parent = nullptr);

    // The hour and all-day labels of the day and week calendars: right
    // aligned, Medium 9, standard text colour.
    static Label *initWithCalendarLabel(QWidget *parent = nullptr);

    QColor textColor() const;
    void setTextColor(const QColor &color);

private:
    void applyLabelSettings();
};
