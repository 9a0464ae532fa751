/*
 * Ends the process through the installed handler or, with none, flushes every C stream and calls
 * _Exit, which runs no destructors or atexit functions.
 */
#include "platform/ProcessExit.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex handlerMutex;
std::function<void(int)> installedHandler;
} // namespace

void SetProcessExitHandler(std::function<void(int code)> handler)
{
    std::lock_guard lock(handlerMutex);
    installedHandler = std::move(handler);
}

void ExitProcess(int code)
{
    std::function<void(int)> handler;
    {
        std::lock_guard lock(handlerMutex);
        // Copied under the lock and called outside it, so a handler may itself install another.
        handler = installedHandler;
    }
    if (handler) {
        handler(code);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(code);
}
