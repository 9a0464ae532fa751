#pragma once

#include <string>

// Adds one entry to the shared event log, which stores it at once. Never shows
// a message; a lost connection reaches the session through the database event.
void LogEvent(const std::string& name, const std::string& action, const std::string& description,
              const std::string& userName);
