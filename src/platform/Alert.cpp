/*
 * Gets a numeric answer to a request from the first source that has one: the active replay, then
 * the installed answerer, then a modal dialog. An answer from the last two is handed to the
 * replay, so an identical request under the same scope returns early next time. The answerer and
 * the counter are process-wide and unlocked, so calls belong on one thread.
 */
#include "platform/Alert.h"

#include "platform/AlertDialog.h"
#include "platform/AlertReplay.h"

namespace {
Alert::Answerer &answerer()
{
    static Alert::Answerer fn;
    return fn;
}

quint64 g_runCount = 0;

const QStringList &destructiveTitles()
{
    static const QStringList titles{QStringLiteral("Delete"), QStringLiteral("Don't Save"),
                                    QStringLiteral("Quit anyway"), QStringLiteral("Remove")};
    return titles;
}
} // namespace

void Alert::setAnswerer(Answerer fn) { answerer() = std::move(fn); }

quint64 Alert::runCount()
{
    return g_runCount;
}

bool Alert::isDestructive(const AlertRequest &request, const QString &button)
{
    // The text must match exactly, case included; a title worded otherwise counts only when the
    // request lists it.
    return destructiveTitles().contains(button) || request.destructive.contains(button);
}

int Alert::escapeAnswer(const AlertRequest &request)
{
    const QStringList buttons = request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
    const int cancel = buttons.indexOf(QStringLiteral("Cancel"));
    if (cancel >= 0)
        return FirstButton + cancel;
    // Searched from the end: for "Save", "Don't Save" the second is destructive, so the answer is
    // 1000.
    for (int i = buttons.size() - 1; i >= 0; --i)
        if (!isDestructive(request, buttons.at(i)))
            return FirstButton + i;
    return 0;
}

int Alert::run(const AlertRequest &request)
{
    ++g_runCount;
    // Told already in this step's replay: the same answer, not shown again.
    if (const std::optional<int> given = AlertReplay::answerGiven(request))
        return *given;
    int answer = 0;
    if (answerer()) {
        answer = answerer()(request);
    } else {
        AlertDialog dialog(request, request.parent);
        dialog.exec();
        // The dialog's answer stays 0 until a button or Escape sets it.
        answer = dialog.answer() != 0 ? dialog.answer() : escapeAnswer(request);
    }
    AlertReplay::keep(request, answer);
    return answer;
}

int Alert::run(const QString &title, const QString &message, const QStringList &buttons, QWidget *parent)
{
    AlertRequest request;
    request.title = title;
    request.message = message;
    request.buttons = buttons;
    request.parent = parent;
    return run(request);
}
