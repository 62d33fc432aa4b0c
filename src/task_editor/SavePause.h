#pragma once

// Raises an editor's save pause for a scope: while the program itself
// rewrites the task copy (a save, a reload), the rules meant for the user's
// edits stay quiet. The flag is lowered again however the scope ends.
class SavePause
{
public:
    explicit SavePause(bool &flag) : m_flag(flag), m_before(flag) { m_flag = true; }
    ~SavePause() { m_flag = m_before; }
    SavePause(const SavePause &) = delete;
    SavePause &operator=(const SavePause &) = delete;

private:
    bool &m_flag;
    bool m_before;
};
