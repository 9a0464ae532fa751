#pragma once

#include <QIcon>

// Registers the client's compiled-in resources (icons); idempotent. The library
// is static, so its resources must be pulled in by a call from the program.
void InitGuiResources();

// The application's own icon.
QIcon ApplicationIcon();
