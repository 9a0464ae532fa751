#pragma once

// The desktop session ends a program with SIGTERM (or SIGHUP when its
// terminal goes): turned into a normal quit of the event loop, so that what
// must happen before the end (clearing the clipboard) still happens.
void QuitOnTerminationSignals();
