#include "platform/AlertDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace
{

// The kit's face and colours, kept here so that alerts look like the rest
// of the app before any screen is built.
constexpr int WrapWidth = 420;
constexpr int MinimumTextWidth = 260;
const QColor TitleColor(41, 42, 46);
const QColor MessageColor(79, 85, 96);

QFont alertFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// The width of text on one line, up to the wrap width.
int lineWidth(const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return std::min(widest + 2, WrapWidth);
}

} // namespace

AlertDialog::AlertDialog(const AlertRequest &request, QWidget *parent) : QDialog(parent), m_request(request)
{
    if (m_request.buttons.isEmpty())
        m_request.buttons << tr("OK");
    setObjectName(QStringLiteral("AlertDialog"));
    setWindowTitle(QStringLiteral("Quillmate"));
    // A dialog in the app's own chrome: no system title bar, so no
    // minimise or maximise; a fine edge keeps it apart from what is behind.
    // It closes (Escape is its Cancel), but Qt turns a frameless window that
    // asks for a close button back into a framed one, so the close hint is
    // only recorded, never handed to the window system.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    overrideWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, MessageColor);
    setPalette(pal);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(8);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    const QFont titleFont = alertFont(14, QFont::DemiBold);
    const QFont messageFont = alertFont(13, QFont::Normal);

    // Buttons in the platform's order: right-aligned, the first (default)
    // one rightmost; their answers keep the given order.
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (int i = 0; i < m_request.buttons.size(); ++i) {
        auto *button = new QPushButton(m_request.buttons.at(i), this);
        button->setObjectName(QStringLiteral("button%1").arg(i));
        button->setFont(messageFont);
        button->setMinimumWidth(80);
        // The default frame follows the focus: it marks what Return presses.
        button->setAutoDefault(true);
        button->setDefault(i == 0);
        const int answer = Alert::FirstButton + i;
        connect(button, &QPushButton::clicked, this, [this, answer] {
            m_answer = answer;
            done(answer);
        });
        m_buttons << button;
    }
    for (auto it = m_buttons.crbegin(); it != m_buttons.crend(); ++it)
        row->addWidget(*it);
    const int buttonsWidth = row->sizeHint().width();

    // The text is as wide as its longest line, wrapped at about 420 px, and
    // never narrower than the buttons below it.
    int textWidth = std::max(lineWidth(titleFont, m_request.title), MinimumTextWidth);
    if (!m_request.message.isEmpty())
        textWidth = std::max(textWidth, lineWidth(messageFont, m_request.message));
    textWidth = std::min(std::max(textWidth, buttonsWidth), std::max(WrapWidth, buttonsWidth));

    auto *title = new QLabel(m_request.title, this);
    title->setObjectName(QStringLiteral("title"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(titleFont);
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, TitleColor);
    title->setPalette(titlePalette);
    title->setFixedWidth(textWidth);
    title->setMinimumHeight(title->heightForWidth(textWidth));
    layout->addWidget(title);

    if (!m_request.message.isEmpty()) {
        auto *message = new QLabel(m_request.message, this);
        message->setObjectName(QStringLiteral("message"));
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        message->setFont(messageFont);
        message->setFixedWidth(textWidth);
        message->setMinimumHeight(message->heightForWidth(textWidth));
        layout->addWidget(message);
    }
    layout->addSpacing(8);
    layout->addLayout(row);

    // Tab goes through the buttons as they read, left to right; the default
    // (rightmost) one has the focus first, so Space and Return agree.
    for (qsizetype i = m_buttons.size() - 1; i > 0; --i)
        setTabOrder(m_buttons.at(i), m_buttons.at(i - 1));
    m_buttons.first()->setFocus();
}

void AlertDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The focused button, as Space; the default one while the focus is
        // on none.
        if (auto *focused = qobject_cast<QPushButton *>(focusWidget());
            focused && m_buttons.contains(focused))
            focused->click();
        else
            m_buttons.first()->click();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void AlertDialog::reject()
{
    const int answer = Alert::escapeAnswer(m_request);
    if (answer == 0)
        return; // every button is destructive: Escape does nothing
    m_answer = answer;
    done(answer);
}

void AlertDialog::closeEvent(QCloseEvent *event)
{
    if (Alert::escapeAnswer(m_request) == 0) {
        event->ignore();
        return;
    }
    event->accept();
    reject();
}

void AlertDialog::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(QColor(0, 0, 0, 46), 1));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
