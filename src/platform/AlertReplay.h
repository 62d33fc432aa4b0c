#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <vector>

struct AlertRequest;

// What the alerts of one step told and what the user answered, so that the
// same step run again and again (at every keystroke of a list filter)
// gives the same answers without showing them again. An alert not told
// before is shown, answered and kept.
class AlertReplay
{
public:
    // While a scope lives, Alert::run answers from its replay what the
    // replay holds and keeps in it what it shows. Scopes nest.
    class Scope
    {
    public:
        explicit Scope(std::shared_ptr<AlertReplay> replay);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
        // Whether an alert was shown while the scope lived (not only
        // answered again).
        bool showed() const;

    private:
        std::shared_ptr<AlertReplay> m_replay;
        std::shared_ptr<AlertReplay> m_previous;
        quint64 m_shownBefore = 0;
    };

    bool isEmpty() const { return m_told.empty(); }
    void clear() { m_told.clear(); }

    // For Alert::run: the answer given before to the same alert under the
    // scope alive now, or none.
    static std::optional<int> answerGiven(const AlertRequest &request);
    // For Alert::run: the answer to an alert just shown.
    static void keep(const AlertRequest &request, int answer);

private:
    struct Told {
        QString title;
        QString message;
        QStringList buttons;
        int answer = 0;
    };
    std::vector<Told> m_told;
    quint64 m_shown = 0;
};
