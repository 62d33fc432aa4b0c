#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

class QWidget;

// What one modal alert shows. Answers are 1000, 1001, 1002... by button order.
struct AlertRequest {
    QString title;
    QString message;
    QStringList buttons;
    QWidget *parent = nullptr;
    // Extra buttons that must never be chosen by Escape or by closing the
    // dialog, on top of the well-known destructive titles.
    QStringList destructive;
};

class Alert {
public:
    enum Answer { FirstButton = 1000, SecondButton = 1001, ThirdButton = 1002 };
    using Answerer = std::function<int(const AlertRequest &)>;

    // Shows the alert modally and returns the answer of the chosen button.
    // With no button given the alert shows "OK".
    static int run(const AlertRequest &request);
    static int run(const QString &title, const QString &message,
                   const QStringList &buttons = QStringList(), QWidget *parent = nullptr);

    // Tests script the answers; passing an empty function restores the dialog.
    static void setAnswerer(Answerer answerer);
    // How many alerts were run so far: a caller sees whether a step it ran
    // told the user something (one answered again by an AlertReplay counts:
    // it was told before).
    static quint64 runCount();

    static bool isDestructive(const AlertRequest &request, const QString &button);
    // The answer Escape or closing the window gives: the "Cancel" button when
    // there is one, else the last non-destructive button; 0 when every button
    // is destructive (then Escape does nothing).
    static int escapeAnswer(const AlertRequest &request);
};
