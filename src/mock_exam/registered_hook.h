#pragma once

#include <mutex>

// A hook that a higher folder registers at start-up and that the mock exam reads, possibly from a worker
// thread: set and read under one lock, read as a copy.
namespace zedo::mock_exam {

template <class Hook>
class RegisteredHook {
public:
    void set(Hook hook)
    {
        std::lock_guard guard(m_lock);
        m_hook = std::move(hook);
    }
    Hook get() const
    {
        std::lock_guard guard(m_lock);
        return m_hook;
    }

private:
    mutable std::mutex m_lock;
    Hook m_hook{};
};

} // namespace zedo::mock_exam
