#pragma once

#include "storage/SqlSupport.h"
#include "storage/WriteResult.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// A local date and time with the fields the operating system's clock gives.
struct CLogDate
{
    int year = 0;
    int month = 0;
    int dayOfWeek = 0; // 0 Sunday ... 6 Saturday
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    static CLogDate Now();
    // "YYYY-MM-DD hh:mm:ss", the form of the DATE column.
    std::string ToDatabaseText() const;
    // Reads that form; text that is not a date gives the all-zero date.
    static CLogDate FromDatabaseText(std::string_view text);

    friend bool operator==(const CLogDate&, const CLogDate&) = default;
};

// The fields of one entry of the audit trail. A new entry carries the local
// time and the computer's name of its creation and is meant to be stored.
class CLogEventParam
{
public:
    CLogEventParam();
    // An entry read back from the table: no clock or computer name is asked
    // for, its fields come from the row.
    struct ReadBack
    {
    };
    explicit CLogEventParam(ReadBack);

    const std::string& GetName() const { return m_name; }
    void SetName(std::string_view name) { m_name = name; }
    const std::string& GetDescription() const { return m_description; }
    void SetDescription(std::string_view description) { m_description = description; }
    const std::string& GetAction() const { return m_action; }
    void SetAction(std::string_view action) { m_action = action; }
    const std::string& GetUserName() const { return m_userName; }
    void SetUserName(std::string_view userName) { m_userName = userName; }
    const std::string& GetSystemName() const { return m_systemName; }
    void SetSystemName(std::string_view systemName) { m_systemName = systemName; }
    const CLogDate& GetDate() const { return m_date; }
    void SetDate(const CLogDate& date) { m_date = date; }
    // True for an entry made by an action (it is written when added), false for
    // one read back from the table.
    bool IsPersistent() const { return m_persist; }
    void SetPersistent(bool persist) { m_persist = persist; }

private:
    std::string m_name;
    std::string m_description;
    std::string m_action;
    std::string m_userName;
    std::string m_systemName;
    CLogDate m_date;
    bool m_persist = true;
};

// One entry of the log.
class CLogEvent
{
public:
    explicit CLogEvent(std::shared_ptr<CLogEventParam> param);

    const std::string& GetName() const { return m_param->GetName(); }
    const std::string& GetDescription() const { return m_param->GetDescription(); }
    const std::string& GetAction() const { return m_param->GetAction(); }
    const std::string& GetUserName() const { return m_param->GetUserName(); }
    const std::string& GetSystemName() const { return m_param->GetSystemName(); }
    const CLogDate& GetDate() const { return m_param->GetDate(); }
    bool IsPersistent() const { return m_param->IsPersistent(); }
    const CLogEventParam& GetParam() const { return *m_param; }

private:
    std::shared_ptr<CLogEventParam> m_param;
};

using CLogEventPtr = std::shared_ptr<CLogEvent>;

// The entries the client writes: name and action of each situation.
struct LogEntryKind
{
    std::string_view name;
    std::string_view action;
};

namespace LogEntry {
constexpr LogEntryKind LogOnSucceeded { "Log on", "Log on succeeded" };
constexpr LogEntryKind LogOnFailed { "Log on", "Log on Failed" };
constexpr LogEntryKind LockApplication { "Lock application", "Application locked" };
constexpr LogEntryKind AddRecord { "Add record", "Record added" };
constexpr LogEntryKind EditRecord { "Edit record ", "Record edited" };
constexpr LogEntryKind DeleteRecord { "Delete record", "Record deleted" };
constexpr LogEntryKind AddType { "Add type", "Type added" };
constexpr LogEntryKind EditType { "Edit type", "Type edited" };
constexpr LogEntryKind DeleteType { "Delete type", "Type deleted" };
constexpr LogEntryKind AddGroup { "Add group", "Group added" };
constexpr LogEntryKind EditGroup { "Edit group", "Group edited" };
constexpr LogEntryKind DeleteGroup { "Delete group", "Group deleted" };
} // namespace LogEntry

// Column sizes of EVENTLOGGERTABLE.
namespace LogEventLimit {
constexpr std::size_t Name = 100;
constexpr std::size_t Action = 100;
constexpr std::size_t Description = 4096;
constexpr std::size_t UserName = 100;
constexpr std::size_t SystemName = 100;
} // namespace LogEventLimit

// Reads and writes EVENTLOGGERTABLE on the shared connection. Nothing throws.
// Insert and Load leave a failure for the caller to report (SqlOutcome::Report)
// once it holds no lock; DeleteAll reports a lost connection itself.
class CLogEventsSerializer
{
public:
    // Writes the entry when it is persistent; an entry read back is not written again.
    SqlOutcome Insert(const CLogEvent& event) const;
    // Writes the persistent entries of the list in one statement per
    // kInsertBatch entries. A failure ends the writing; written tells how many
    // of the list were stored before it (entries read back count as stored).
    SqlOutcome InsertMany(const std::vector<CLogEventPtr>& events, std::size_t& written) const;
    static constexpr std::size_t kInsertBatch = 250;
    // Every row, in the order the server gives them. A failure ends the read;
    // the rows read before stay in out.
    SqlOutcome Load(std::vector<CLogEventPtr>& out) const;
    bool DeleteAll() const;

    // Refuses the first text of the entry that does not fit its column.
    static WriteResult CheckLengths(const CLogEventParam& param);
};

// The audit trail of this process: the entries written during the run, or after
// a reload every row of the shared table. Entries may be added from any thread.
class CLogEvents
{
public:
    static std::shared_ptr<CLogEvents> GetInstance();

    CLogEvents();
    CLogEvents(const CLogEvents&) = delete;
    CLogEvents& operator=(const CLogEvents&) = delete;

    // Stores the entry, then keeps it; an entry that could not be stored (a text
    // too long for its column, a failed statement) is not kept.
    WriteResult Add(const CLogEventPtr& event);
    // Creates a persistent entry with the time and computer name of now and adds it.
    WriteResult Log(const LogEntryKind& kind, std::string_view description, std::string_view userName);
    // One entry of that kind per description, all of the same time: an import
    // logs each record it adds without one round trip to the server per entry.
    // Entries that do not fit their columns are left out; the others are stored
    // and kept up to the first failed statement.
    WriteResult LogMany(const LogEntryKind& kind, const std::vector<std::string>& descriptions,
                        std::string_view userName);

    // Replaces the entries by every row of the table. False when the read
    // failed; the entries read before the failure are kept.
    bool Reload();

    std::vector<CLogEventPtr> GetEvents() const;
    std::size_t GetCount() const;

    const std::shared_ptr<CLogEventsSerializer>& GetSerializer() const { return m_serializer; }

private:
    void Keep(const CLogEventPtr& event);

    // One statement of the log at a time on the shared connection, so that an
    // entry stored while a reload reads the table is held exactly once. Never
    // held while a failure is reported.
    std::mutex m_statementMutex;
    // Guards the entries only: never held while a statement runs.
    mutable std::mutex m_mutex;
    std::vector<CLogEventPtr> m_events;
    std::shared_ptr<CLogEventsSerializer> m_serializer;
};
