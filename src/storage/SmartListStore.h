#pragma once

#include "model/SmartTypes.h"

// The four per-user record lists on the server: MOSTVIEWEDTABLE,
// RECENTLYADDEDTABLE, RECENTLYMODIFIEDTABLE and RECENTLYVIEWEDTABLE, one row per
// (user, record). A user identifier that is not identifier text runs no
// statement and fails.
class CSmartListStore : public ISmartListStore
{
public:
    std::optional<std::vector<CUID>> ReadList(const std::string& userId, SmartListKind kind) override;
    // True when the statement ran: an existing row, or a record that is gone,
    // leaves the table as it is.
    bool AddToList(const std::string& userId, SmartListKind kind, const CUID& recordId) override;
    // True when a row was deleted.
    bool RemoveFromList(const std::string& userId, SmartListKind kind, const CUID& recordId) override;

    // The table that mirrors a list kind; nullptr for a number outside 0..3.
    static const char* TableOf(SmartListKind kind);
};
