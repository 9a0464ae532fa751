#pragma once

#include "exchange/LogEvents.h"

#include <memory>
#include <string>
#include <vector>

// Audit trail entries made in memory, as a reload reads them back from the
// table: no server, no clock.
struct LogRow
{
    CLogDate date;
    std::string user;
    std::string computer;
    std::string name;
    std::string action;
    std::string description;
};

inline CLogDate LogDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return CLogDate { year, month, 0, day, hour, minute, second, 0 };
}

inline CLogEventPtr MakeLogEvent(const LogRow& row)
{
    auto param = std::make_shared<CLogEventParam>(CLogEventParam::ReadBack {});
    param->SetDate(row.date);
    param->SetUserName(row.user);
    param->SetSystemName(row.computer);
    param->SetName(row.name);
    param->SetAction(row.action);
    param->SetDescription(row.description);
    param->SetPersistent(false);
    return std::make_shared<CLogEvent>(std::move(param));
}

// Six entries whose order differs in every column: dates on both sides of a
// new year, names in mixed case (a case-sensitive sort would put "Bob" before
// "ann"), Windows-1252 letters (0xC9 "É", 0xE9 "é", 0xFC "ü"), markup, a
// line break, a comma and quotes.
inline std::vector<CLogEventPtr> SeededLog()
{
    const std::vector<LogRow> rows {
        { LogDate(2026, 1, 1, 0, 0, 5), "ann", "WS-01", "Add record", "Record added", "Bank of Nowhere" },
        { LogDate(2025, 12, 31, 23, 59, 59), "Bob", "ws-02", "Delete record", "Record deleted",
          "Caf\xE9 Z\xFCrich" },
        { LogDate(2025, 3, 10, 8, 15, 0), "carl", "LAPTOP-7", "Log on", "Log on succeeded", "" },
        { LogDate(2024, 7, 4, 12, 0, 0), "Dora", "ws-01", "Edit record ", "Record edited", "<b>x</b>" },
        { LogDate(2026, 1, 1, 0, 0, 0), "ann", "Laptop-3", "Lock application", "Application locked",
          "line one\r\nline two" },
        { LogDate(2025, 12, 31, 0, 0, 0), "\xC9LODIE", "ws-03", "Add group", "Group added",
          "Team, \"North\"" },
    };
    std::vector<CLogEventPtr> events;
    for (const LogRow& row : rows)
        events.push_back(MakeLogEvent(row));
    return events;
}
