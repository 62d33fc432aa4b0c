#pragma once

#include "platform/Alert.h"

#include <QList>
#include <QString>

// Answers modal alerts from a script during a test and records every alert.
// An alert with no scripted answer left fails the test and answers the
// escape answer, so a test never hangs on a dialog.
class ScriptedAlerts {
public:
    ScriptedAlerts();
    ~ScriptedAlerts();
    ScriptedAlerts(const ScriptedAlerts &) = delete;
    ScriptedAlerts &operator=(const ScriptedAlerts &) = delete;

    // Queue an answer by button title (must be one of the alert's buttons)...
    void answer(const QString &buttonTitle);
    // ...or by number (1000, 1001, ...).
    void answer(int code);

    const QList<AlertRequest> &shown() const { return m_shown; }
    int pending() const { return m_script.size(); }
    QStringList titles() const;

private:
    int respond(const AlertRequest &request);

    struct Step {
        QString title;
        int code = 0;
    };
    QList<Step> m_script;
    QList<AlertRequest> m_shown;
};
