#pragma once

// Sets a flag for a scope and puts back what it was, so a nested run (a
// handler's message box runs the receive timer again) leaves the outer value
// intact.
class FlagScope
{
public:
    FlagScope(bool &flag, bool value) : m_flag(flag), m_old(flag) { m_flag = value; }
    ~FlagScope() { m_flag = m_old; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
    bool m_old;
};
