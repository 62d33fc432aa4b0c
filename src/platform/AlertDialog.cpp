#include "platform/AlertDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AlertDialog::AlertDialog(const AlertRequest &request, QWidget *parent)
    : QDialog(parent), m_request(request)
{
    if (m_request.buttons.isEmpty())
        m_request.buttons << tr("OK");
    setObjectName(QStringLiteral("AlertDialog"));
    setWindowTitle(QStringLiteral("Quillmate"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(10);

    auto *title = new QLabel(m_request.title, this);
    title->setObjectName(QStringLiteral("title"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    if (!m_request.message.isEmpty()) {
        auto *message = new QLabel(m_request.message, this);
        message->setObjectName(QStringLiteral("message"));
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        layout->addWidget(message);
    }

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // Buttons keep the given order; the first one is the default.
    for (int i = 0; i < m_request.buttons.size(); ++i) {
        auto *button = new QPushButton(m_request.buttons.at(i), this);
        button->setObjectName(QStringLiteral("button%1").arg(i));
        button->setAutoDefault(false);
        button->setDefault(i == 0);
        const int answer = Alert::FirstButton + i;
        connect(button, &QPushButton::clicked, this, [this, answer] {
            m_answer = answer;
            done(answer);
        });
        m_buttons << button;
        row->addWidget(button);
    }
    layout->addLayout(row);
    setMinimumWidth(360);
}

void AlertDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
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
