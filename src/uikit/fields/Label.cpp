/*
 * Sets up a QLabel as passive plain text and colours it through its palette. Both constructors go
 * through applyLabelSettings; the calendar variant then overrides alignment, font and colour.
 */
#include "uikit/fields/Label.h"

#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

Label::Label(QWidget *parent) : QLabel(parent)
{
    applyLabelSettings();
}

Label::Label(const QString &text, QWidget *parent) : QLabel(parent)
{
    // The plain format is set before the text, so markup in it is shown literally.
    applyLabelSettings();
    setText(text);
}

void Label::applyLabelSettings()
{
    setTextFormat(Qt::PlainText);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

Label *Label::initWithCalendarLabel(QWidget *parent)
{
    // A parent, if given, owns the label; otherwise the caller must delete it.
    auto *label = new Label(parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(QMFont::SFUIDisplayMedium9());
    label->setTextColor(QMColor::standartTextColor());
    return label;
}

QColor Label::textColor() const
{
    return palette().color(QPalette::WindowText);
}

void Label::setTextColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    // Text is kept equal to WindowText, the role textColor reads back.
    pal.setColor(QPalette::Text, color);
    setPalette(pal);
}
