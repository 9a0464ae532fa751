#pragma once

#include <functional>

// Database events reach the main window through one hook that the application
// installs. Storage code never shows a message: it reports, and the session decides.
//
// Codes: 2013 the server connection was lost; 1142 or 1143 the server refused a
// table or column to this account (the account was removed).
namespace DatabaseEvent {
constexpr int ConnectionLost = 2013;
constexpr int TableAccessDenied = 1142;
constexpr int ColumnAccessDenied = 1143;
} // namespace DatabaseEvent

using DatabaseEventHook = std::function<void(int code)>;

// Installs the hook (an empty function removes it). Without a hook an event is dropped.
void SetDatabaseEventHook(DatabaseEventHook hook);

// Hands the code (its low 16 bits) to the hook and returns after the hook returned.
void NotifyDatabaseEvent(int code);
