#pragma once

#include <functional>

// The fatal ends of a session (a deleted account, a refused reconnect, a failed
// unlock) stop the process at once with an exit code, skipping every clean-up.
// Tests replace the handler to see the code without losing the test process;
// callers must therefore return normally after ExitProcess.
void ExitProcess(int code);

// Installs a handler; an empty one restores the immediate exit.
void SetProcessExitHandler(std::function<void(int code)> handler);
