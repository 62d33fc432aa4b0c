/*
 * Builds the repeat editor's controls and keeps them in step with its RepeatPickerModel. Edits go
 * into the model, and its controlsChanged callback runs syncControls, which rewrites the controls
 * from the model's state. A typed interval is held by the model until editing ends, so OK ends the
 * editing before it asks for the rule. Either button finishes with the finished signal.
 */
#include "recurrence/widgets/RepeatPicker.h"

#include "platform/Localization.h"
#include "recurrence/widgets/FrequencyPopUp.h"
#include "recurrence/InternationalControl.h"
#include "recurrence/widgets/RepeatCalendar.h"
#include "uikit/fields/Label.h"
#include "uikit/fields/QMButton.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

RepeatPicker::RepeatPicker(QWidget *parent) : QWidget(parent)
{
    const InternationalControl texts(RepeatPickerModel::languageForCurrentLocale());
    auto label = [this](const QString &text) {
        auto *l = new Label(text, this);
        l->setFont(QMFont::SFUIDisplayRegular13());
        l->setTextColor(QMColor::standartTextColor());
        return l;
    };

    m_labelFrequency =
        label(texts.localizedString(QStringLiteral("CustomRecurrenceViewController.textLabel.frequency")));
    m_popupFrequency = new FrequencyPopUp(this);
    m_popupFrequency->setTitleFont(QMFont::SFUIDisplayRegular13());
    m_popupFrequency->setTextColor(QMColor::standartTextColor());
    m_popupFrequency->setFixedSize(150, 24);
    QStringList titles;
    // The index of a title is the position later passed to frequencyChanged, so the titles must
    // keep the order of the keys.
    for (const QString &key : RepeatPickerModel::frequencyTitleKeys())
        titles << texts.localizedString(key);
    m_popupFrequency->setItems(titles);

    m_labelEvery =
        label(texts.localizedString(QStringLiteral("CustomRecurrenceViewController.textLabel.interval")));
    m_textFieldEvery = new QLineEdit(this);
    m_textFieldEvery->setFont(QMFont::SFUIDisplayRegular13());
    m_textFieldEvery->setFixedWidth(48);
    m_textFieldEvery->setAlignment(Qt::AlignRight);
    // Whole numbers only; the model takes 1 to 999 and restores anything else.
    m_textFieldEvery->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), m_textFieldEvery));
    m_unitLabel = label(QString());

    m_grid = new RepeatCalendar(this);
    // The view shares the picker's grid model, so a click on a cell changes the same state the
    // rule is edited from.
    m_grid->setModel(&m_model.grid());
    m_gridSpacer = new QWidget(this);

    m_buttonCancel = new QMButton(QMLocalized("Cancel"), this);
    m_buttonOK = new QMButton(QMLocalized("OK"), this);
    m_buttonOK->setDefault(true);

    auto *frequencyRow = new QHBoxLayout;
    frequencyRow->addWidget(m_labelFrequency);
    frequencyRow->addStretch();
    frequencyRow->addSpacing(8);
    frequencyRow->addWidget(m_popupFrequency);
    auto *intervalRow = new QHBoxLayout;
    intervalRow->addWidget(m_labelEvery);
    intervalRow->addStretch();
    intervalRow->addWidget(m_textFieldEvery);
    intervalRow->addSpacing(6);
    intervalRow->addWidget(m_unitLabel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_buttonCancel);
    buttons->addWidget(m_buttonOK);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    column->addLayout(frequencyRow);
    column->addSpacing(8);
    column->addLayout(intervalRow);
    column->addWidget(m_gridSpacer);
    column->addWidget(m_grid, 0, Qt::AlignHCenter);
    column->addSpacing(14);
    column->addLayout(buttons);
    // 254 for the content plus the 12 margin on both sides, 278 in all.
    setFixedWidth(254 + 24);

    connect(m_popupFrequency, &FrequencyPopUp::activated, this, [this](int index) {
        m_model.frequencyChanged(index);
        m_textFieldEvery->clearFocus();
    });
    // textEdited, unlike textChanged, is not emitted by setText, so the text written in
    // syncControls does not return as a user's edit.
    connect(m_textFieldEvery, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_model.intervalTextEdited(text); });
    // Emitted on Return and on loss of focus, so it can follow the direct call in
    // endIntervalEditing and end the same edit twice.
    connect(m_textFieldEvery, &QLineEdit::editingFinished, this, [this] { m_model.intervalEditingEnded(); });
    connect(m_buttonOK, &QPushButton::clicked, this, &RepeatPicker::okClick);
    connect(m_buttonCancel, &QPushButton::clicked, this, &RepeatPicker::cancelClick);

    m_model.controlsChanged = [this] { syncControls(); };
    m_model.viewDidLoad();
    // Fills the controls once even if viewDidLoad reported no change.
    syncControls();
}

RepeatPicker::~RepeatPicker()
{
    // The grid view dies after this picker's model: unhook it first.
    m_model.controlsChanged = nullptr;
    // Null also clears the callback the grid had set on the picker's model.
    m_grid->setModel(nullptr);
}

void RepeatPicker::syncControls()
{
    m_popupFrequency->selectItem(m_model.popupPosition());
    m_unitLabel->setText(QMLocalized(m_model.unitLabelKey().toUtf8().constData()));
    // setText moves the cursor to the end, so an equal text is left alone while the user types.
    if (m_textFieldEvery->text() != m_model.intervalText())
        m_textFieldEvery->setText(m_model.intervalText());
    // The grid sits 10 points below the interval row, or nothing without cells.
    m_gridSpacer->setFixedHeight(m_model.topConstant());
    m_grid->setVisible(m_model.grid().itemsCount() > 0);
    // The picker's height follows the grid.
    layout()->activate();
    // The layout is activated first so that the hint counts the new spacer height and grid size.
    setFixedHeight(layout()->sizeHint().height());
}

void RepeatPicker::endIntervalEditing()
{
    // Called directly so that the commit does not depend on the field having focus.
    m_model.intervalEditingEnded();
    m_textFieldEvery->clearFocus();
}

// Reached only by presses that no child widget accepted.
void RepeatPicker::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    endIntervalEditing(); // a click elsewhere commits the interval
}

void RepeatPicker::okClick()
{
    if (!isVisible())
        return;
    // Must come before ok(), which hands out the rule's text: a 3 just typed would otherwise be
    // missing from it.
    endIntervalEditing();
    m_model.ok();
    emit finished();
    // A picker embedded in another widget stays visible; its host acts on finished.
    if (isWindow())
        hide();
}

void RepeatPicker::cancelClick()
{
    if (!isVisible())
        return;
    // No interval is committed here, unlike in okClick.
    m_model.cancel();
    emit finished();
    if (isWindow())
        hide();
}
