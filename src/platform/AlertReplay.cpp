/*
 * Remembers answered alerts and finds them again through one static pointer to the replay in
 * force. Scopes swap that pointer and put the previous one back, so they must end in reverse order
 * of creation. With no replay in force, lookups find nothing and answers are not kept.
 */
#include "platform/AlertReplay.h"

#include "platform/Alert.h"

#include <algorithm>

namespace
{
// The replay of the innermost live scope (the interface's thread only).
std::shared_ptr<AlertReplay> &activeReplay()
{
    static std::shared_ptr<AlertReplay> replay;
    return replay;
}
} // namespace

AlertReplay::Scope::Scope(std::shared_ptr<AlertReplay> replay)
    : m_replay(std::move(replay)), m_previous(activeReplay())
{
    if (m_replay)
        m_shownBefore = m_replay->m_shown;
    // A null replay is installed too, which suspends the outer one while this scope lives.
    activeReplay() = m_replay;
}

AlertReplay::Scope::~Scope()
{
    activeReplay() = m_previous;
}

bool AlertReplay::Scope::showed() const
{
    // Compares counts, not the size of m_told, which clear() resets.
    return m_replay && m_replay->m_shown != m_shownBefore;
}

std::optional<int> AlertReplay::answerGiven(const AlertRequest &request)
{
    const AlertReplay *replay = activeReplay().get();
    if (!replay)
        return std::nullopt;
    const auto told = std::find_if(replay->m_told.begin(), replay->m_told.end(), [&request](const Told &t) {
        return t.title == request.title && t.message == request.message && t.buttons == request.buttons;
    });
    if (told == replay->m_told.end())
        return std::nullopt;
    return told->answer;
}

void AlertReplay::keep(const AlertRequest &request, int answer)
{
    AlertReplay *replay = activeReplay().get();
    if (!replay)
        return;
    ++replay->m_shown;
    replay->m_told.push_back({request.title, request.message, request.buttons, answer});
}
