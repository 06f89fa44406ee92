/*
 * Moves a lock between objects, leaving -1 in the source so that a handle is released by one owner
 * only.
 */
#include "platform/file_lock.h"

namespace zedo::platform {

FileLock::FileLock(FileLock&& other) noexcept : m_handle(other.m_handle)
{
    other.m_handle = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        // The lock held so far is released before the other one is taken over.
        reset();
        m_handle = other.m_handle;
        other.m_handle = -1;
    }
    return *this;
}

FileLock::~FileLock()
{
    reset();
}

} // namespace zedo::platform
