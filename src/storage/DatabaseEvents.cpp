#include "storage/DatabaseEvents.h"

#include <mutex>

namespace {

std::mutex& hookMutex()
{
    static std::mutex mutex;
    return mutex;
}

DatabaseEventHook& hook()
{
    static DatabaseEventHook installed;
    return installed;
}

} // namespace

void SetDatabaseEventHook(DatabaseEventHook newHook)
{
    std::lock_guard lock(hookMutex());
    hook() = std::move(newHook);
}

void NotifyDatabaseEvent(int code)
{
    DatabaseEventHook current;
    {
        std::lock_guard lock(hookMutex());
        current = hook();
    }
    // Called outside the lock: the hook may block until the user answers a dialog.
    if (current)
        current(code & 0xFFFF);
}
