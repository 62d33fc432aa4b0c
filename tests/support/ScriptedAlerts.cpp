/*
 * Stands in for the user at modal alerts: it installs itself as the answerer, records each request
 * and takes the queued answers first in, first out.
 */
#include "support/ScriptedAlerts.h"

#include <gtest/gtest.h>

ScriptedAlerts::ScriptedAlerts()
{
    Alert::setAnswerer([this](const AlertRequest &request) { return respond(request); });
}

ScriptedAlerts::~ScriptedAlerts()
{
    // The answerer captures this object, so it is removed before the object goes; leftover answers
    // then fail the test.
    Alert::setAnswerer(nullptr);
    EXPECT_TRUE(m_script.isEmpty()) << m_script.size() << " scripted alert answer(s) were never used";
}

void ScriptedAlerts::answer(const QString &buttonTitle) { m_script.append(Step{buttonTitle, 0}); }

void ScriptedAlerts::answer(int code) { m_script.append(Step{QString(), code}); }

QStringList ScriptedAlerts::titles() const
{
    QStringList out;
    for (const AlertRequest &r : m_shown)
        out << r.title;
    return out;
}

int ScriptedAlerts::respond(const AlertRequest &request)
{
    m_shown.append(request);
    if (m_script.isEmpty()) {
        ADD_FAILURE() << "unexpected alert: \"" << request.title.toStdString() << "\" / \""
                      << request.message.toStdString() << "\"";
        return Alert::escapeAnswer(request);
    }
    const Step step = m_script.takeFirst();
    // Code 0 marks a step queued by title, which is looked up among the buttons below.
    if (step.code != 0)
        return step.code;
    // An alert that names no buttons counts as having a single OK.
    const QStringList buttons = request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
    const int index = buttons.indexOf(step.title);
    if (index < 0) {
        ADD_FAILURE() << "alert \"" << request.title.toStdString() << "\" has no button \""
                      << step.title.toStdString() << "\"";
        return Alert::escapeAnswer(request);
    }
    return Alert::FirstButton + index;
}
