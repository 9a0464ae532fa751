#pragma once

#include <functional>

// Runs work on the user interface thread and returns when it has run: at once
// when called there, otherwise the calling worker waits (the user interface keeps
// its event loop running while workers are busy, so this cannot dead-lock).
// Without a running application object the work runs on the calling thread.
void RunOnGuiThread(const std::function<void()>& work);

bool IsGuiThread();
