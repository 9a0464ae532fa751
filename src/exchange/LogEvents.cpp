/*
 * Keeps the process's audit trail both in memory and in EVENTLOGGERTABLE. Log and LogMany build
 * CLogEventParam entries stamped with the current time and this host's name, check their text
 * lengths, and pass them to CLogEventsSerializer. The serializer writes them through prepared
 * statements on the shared CDBConnector connection, and only the entries it stored are appended to
 * m_events. Reload reads every row back as non-persistent entries and swaps them in whole.
 * m_statementMutex serialises the statements, m_mutex guards only the vector, and failures are
 * reported after both are released.
 */
#include "exchange/LogEvents.h"

#include "storage/DBConnector.h"
#include "storage/SqlSupport.h"

#include <QDate>
#include <QDateTime>
#include <QSysInfo>
#include <cppconn/connection.h>
#include <cppconn/prepared_statement.h>
#include <cppconn/resultset.h>
#include <cppconn/statement.h>

namespace {

// The six placeholders follow the table's column order: name, action, description, date text, user
// name, system name. eventFromRow reads columns 1 to 6 in the same order. With MySQL's INSERT
// IGNORE, errors such as a duplicate key become warnings, so such a row is skipped rather than
// failing the statement.
constexpr const char* kInsertSql = "INSERT IGNORE INTO EVENTLOGGERTABLE VALUES(?, ?, ?, ?, ?, ?)";
// A multi-row insert is this head followed by one row of placeholders per entry.
constexpr const char* kInsertManyHead = "INSERT IGNORE INTO EVENTLOGGERTABLE VALUES";
constexpr const char* kInsertRow = "(?, ?, ?, ?, ?, ?)";
// Load runs this first, so an empty table returns without running the full select.
constexpr const char* kCountSql = "SELECT COUNT(*) FROM EVENTLOGGERTABLE";
constexpr const char* kSelectSql = "SELECT * FROM EVENTLOGGERTABLE";
constexpr const char* kDeleteAllSql = "DELETE FROM EVENTLOGGERTABLE";

std::string hostName()
{
    // Host names are ASCII; anything else could not stand in the column as it is.
    return QSysInfo::machineHostName().toLatin1().toStdString();
}

// Null when the connector has no connection; every caller then returns false from its lambda.
std::shared_ptr<sql::Connection> connection()
{
    return CDBConnector::GetInstance()->GetConnection();
}

// Builds a read-back entry from columns 1 to 6 of the current row. The entry is not persistent, so
// Insert never writes it again. A date text that does not parse becomes the all-zero CLogDate.
CLogEventPtr eventFromRow(sql::ResultSet& row)
{
    auto param = std::make_shared<CLogEventParam>(CLogEventParam::ReadBack {});
    param->SetName(ReadText(row, 1));
    param->SetAction(ReadText(row, 2));
    param->SetDescription(ReadText(row, 3));
    param->SetDate(CLogDate::FromDatabaseText(ReadText(row, 4)));
    param->SetUserName(ReadText(row, 5));
    param->SetSystemName(ReadText(row, 6));
    return std::make_shared<CLogEvent>(std::move(param));
}

} // namespace

// --- CLogDate ---

CLogDate CLogDate::Now()
{
    // One clock reading, so the date and the time cannot fall on either side of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    // Qt numbers the days 1 Monday to 7 Sunday. % 7 turns Sunday into 0 and leaves Monday to
    // Saturday as 1 to 6, which is the struct's Sunday-first numbering.
    return CLogDate { date.year(), date.month(),  date.dayOfWeek() % 7, date.day(),
                      time.hour(), time.minute(), time.second(),        time.msec() };
}

std::string CLogDate::ToDatabaseText() const
{
    // Zero padding gives every field a fixed width, so FromDatabaseText can read each one by
    // position. dayOfWeek and millisecond are not written, so a date read back has millisecond 0.
    return FormatSql("%.4d-%.2d-%.2d %.2d:%.2d:%.2d", year, month, day, hour, minute, second);
}

CLogDate CLogDate::FromDatabaseText(std::string_view text)
{
    // "YYYY-MM-DD hh:mm:ss": fixed positions, read without a scanner because a
    // reload reads one per row of the audit trail.
    constexpr std::string_view shape = "0000-00-00 00:00:00";
    // Shorter text cannot hold every field. Longer text is accepted, and anything after the 19th
    // byte is ignored.
    if (text.size() < shape.size())
        return CLogDate();
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // A '0' in shape demands a digit, and every other byte must match exactly, so the '-', ' '
        // and ':' separators are checked as well.
        if (shape[i] == '0' ? !digit : text[i] != shape[i])
            return CLogDate();
    }
    // Every position read here was checked to be a digit, and at most four digits are read, so
    // value cannot overflow.
    const auto number = [text](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    // dayOfWeek stays 0 until the calendar date is known to be valid; millisecond stays 0.
    CLogDate date { number(0, 4),  number(5, 2),  0, number(8, 2), number(11, 2),
                    number(14, 2), number(17, 2), 0 };
    const QDate day(date.year, date.month, date.day);
    // QDate rejects month 13 or day 31 of a 30-day month, and the time is range-checked by hand.
    // Any failure gives the all-zero date, never a partly filled one.
    if (!day.isValid() || date.hour > 23 || date.minute > 59 || date.second > 59)
        return CLogDate();
    date.dayOfWeek = day.dayOfWeek() % 7;
    return date;
}

// --- CLogEventParam, CLogEvent ---

CLogEventParam::CLogEventParam()
    : m_systemName(hostName())
    , m_date(CLogDate::Now())
{
}

// The date and the system name stay at their defaults until the row's values are set.
CLogEventParam::CLogEventParam(ReadBack)
    : m_persist(false)
{
}

// A null param is replaced by a fresh persistent one stamped with now and this host, so m_param is
// never null and the getters can dereference it.
CLogEvent::CLogEvent(std::shared_ptr<CLogEventParam> param)
    : m_param(param ? std::move(param) : std::make_shared<CLogEventParam>())
{
}

// --- CLogEventsSerializer ---

WriteResult CLogEventsSerializer::CheckLengths(const CLogEventParam& param)
{
    struct Text
    {
        std::string_view column;
        const std::string& text;
        std::size_t limit;
    };
    // The entries refer to the param's strings rather than copying them; the array lives only for
    // this call.
    const Text texts[] = {
        { "NAME", param.GetName(), LogEventLimit::Name },
        { "ACTION", param.GetAction(), LogEventLimit::Action },
        { "DESCRIPTION", param.GetDescription(), LogEventLimit::Description },
        { "USERNAME", param.GetUserName(), LogEventLimit::UserName },
        { "SYSTEMNAME", param.GetSystemName(), LogEventLimit::SystemName },
    };
    // Sizes are counted in bytes and checked in this order. When both the name and the description
    // are too long, only NAME is reported.
    for (const Text& t : texts) {
        if (t.text.size() > t.limit)
            return WriteResult::TooLong(t.column, "the log entry's " + std::string(t.column), t.text.size(),
                                        t.limit);
    }
    // A default WriteResult means accepted. Add tests it with operator!, and LogMany tests it as a
    // condition.
    return {};
}

SqlOutcome CLogEventsSerializer::Insert(const CLogEvent& event) const
{
    // A read-back entry succeeds without any statement, so adding a loaded entry again never
    // duplicates its row.
    if (!event.IsPersistent())
        return SqlOutcome { true, 0 };
    return RunUnreported([&] {
        auto db = connection();
        if (!db)
            return false;
        // The values are bound as parameters rather than spliced into the SQL, so quotes in a
        // description need no escaping.
        std::unique_ptr<sql::PreparedStatement> statement(db->prepareStatement(kInsertSql));
        statement->setString(1, event.GetName());
        statement->setString(2, event.GetAction());
        statement->setString(3, event.GetDescription());
        statement->setString(4, event.GetDate().ToDatabaseText());
        statement->setString(5, event.GetUserName());
        statement->setString(6, event.GetSystemName());
        statement->executeUpdate();
        return true;
    });
}

SqlOutcome CLogEventsSerializer::InsertMany(const std::vector<CLogEventPtr>& events,
                                            std::size_t& written) const
{
    // Reset first so that the caller gets a defined count even when nothing is stored.
    written = 0;
    // Holds pointers into the caller's list, which outlives this call. Null and read-back entries
    // are dropped before batching.
    std::vector<const CLogEvent*> persistent;
    persistent.reserve(events.size());
    for (const CLogEventPtr& event : events) {
        if (event && event->IsPersistent())
            persistent.push_back(event.get());
    }
    std::size_t stored = 0;
    SqlOutcome outcome = RunUnreported([&] {
        auto db = connection();
        if (!db)
            return false;
        std::string sql;
        std::size_t preparedRows = 0;
        std::unique_ptr<sql::PreparedStatement> statement;
        while (stored < persistent.size()) {
            // Example: 600 entries go as batches of 250, 250 and 100. The statement is prepared
            // again only when the row count changes, so twice here.
            const std::size_t rows = std::min(kInsertBatch, persistent.size() - stored);
            if (rows != preparedRows) {
                sql = kInsertManyHead;
                for (std::size_t row = 0; row < rows; ++row) {
                    if (row != 0)
                        sql += ", ";
                    sql += kInsertRow;
                }
                statement.reset(db->prepareStatement(sql));
                preparedRows = rows;
            }
            // Placeholders are numbered across the whole statement: row r binds columns 6r+1 to
            // 6r+6.
            unsigned column = 1;
            for (std::size_t row = 0; row < rows; ++row) {
                const CLogEvent& event = *persistent[stored + row];
                statement->setString(column++, event.GetName());
                statement->setString(column++, event.GetAction());
                statement->setString(column++, event.GetDescription());
                statement->setString(column++, event.GetDate().ToDatabaseText());
                statement->setString(column++, event.GetUserName());
                statement->setString(column++, event.GetSystemName());
            }
            statement->executeUpdate();
            // stored grows only after a batch has executed, so after a failure it counts the
            // entries of the completed batches.
            stored += rows;
        }
        return true;
    });
    // How far into the caller's list the stored entries reach.
    std::size_t seen = 0;
    // Counts the caller's entries up to, but not including, the persistent entry whose rank among
    // the persistent entries equals stored; null and read-back entries before it count as written.
    // Example: [read-back, p1, p2, p3] with stored 2 gives written 3, stopping at p3.
    for (const CLogEventPtr& event : events) {
        if (event && event->IsPersistent()) {
            if (seen == stored)
                break;
            ++seen;
        }
        ++written;
    }
    if (outcome)
        written = events.size();
    return outcome;
}

SqlOutcome CLogEventsSerializer::Load(std::vector<CLogEventPtr>& out) const
{
    return RunUnreported([&] {
        auto db = connection();
        if (!db)
            return false;
        std::unique_ptr<sql::Statement> statement(db->createStatement());
        {
            std::unique_ptr<sql::ResultSet> count(statement->executeQuery(kCountSql));
            // An empty table, or a count row that cannot be read, ends with success and leaves out
            // untouched.
            if (!count->next() || count->getInt64(1) == 0)
                return true;
        }
        // The inner block closes the count's result set before this query runs on the same
        // statement.
        std::unique_ptr<sql::ResultSet> rows(statement->executeQuery(kSelectSql));
        // Rows are appended as they are read, so the entries read before an exception stay in out.
        while (rows->next())
            out.push_back(eventFromRow(*rows));
        return true;
    });
}

// Clears only the table; CLogEvents keeps its entries until a Reload.
bool CLogEventsSerializer::DeleteAll() const
{
    return RunGuarded([&] {
        auto db = connection();
        if (!db)
            return false;
        std::unique_ptr<sql::Statement> statement(db->createStatement());
        statement->execute(kDeleteAllSql);
        return true;
    });
}

// --- CLogEvents ---

std::shared_ptr<CLogEvents> CLogEvents::GetInstance()
{
    // A function-local static: the language makes its first initialisation thread-safe, and every
    // call returns the same instance.
    static std::shared_ptr<CLogEvents> instance = std::make_shared<CLogEvents>();
    return instance;
}

CLogEvents::CLogEvents()
    : m_serializer(std::make_shared<CLogEventsSerializer>())
{
}

WriteResult CLogEvents::Add(const CLogEventPtr& event)
{
    if (!event)
        return WriteResult::Refused(WriteStatus::NoItem);
    // Lengths are checked before any lock is taken, so an overlong entry never reaches the server
    // and is never kept.
    if (WriteResult refusal = CLogEventsSerializer::CheckLengths(event->GetParam()); !refusal)
        return refusal;
    SqlOutcome stored;
    {
        // Holding the statement lock across Insert and Keep stops a Reload from swapping in the
        // table between the write and the keep. Otherwise the entry could be held twice (once from
        // the table, once from Keep), or lost.
        std::lock_guard statement(m_statementMutex);
        stored = m_serializer->Insert(*event);
        if (stored)
            Keep(event);
    }
    if (!stored) {
        stored.Report();
        // The caller gets the SQL error code, and the entry is not in m_events.
        return WriteResult::Failed(stored.sqlCode);
    }
    return {};
}

void CLogEvents::Keep(const CLogEventPtr& event)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back(event);
}

WriteResult CLogEvents::Log(const LogEntryKind& kind, std::string_view description, std::string_view userName)
{
    // A default CLogEventParam carries now and this host; kind supplies the name and the action.
    auto param = std::make_shared<CLogEventParam>();
    param->SetName(kind.name);
    param->SetAction(kind.action);
    param->SetDescription(description);
    param->SetUserName(userName);
    return Add(std::make_shared<CLogEvent>(std::move(param)));
}

WriteResult CLogEvents::LogMany(const LogEntryKind& kind, const std::vector<std::string>& descriptions,
                                std::string_view userName)
{
    // One clock reading and one host name for the whole batch.
    CLogEventParam stamp;
    std::vector<CLogEventPtr> events;
    events.reserve(descriptions.size());
    for (const std::string& description : descriptions) {
        // Each entry copies stamp (time, host, persistent flag) and then gets its own texts, so
        // every entry of the batch has the same date.
        auto param = std::make_shared<CLogEventParam>(stamp);
        param->SetName(kind.name);
        param->SetAction(kind.action);
        param->SetDescription(description);
        param->SetUserName(userName);
        // An overlong description drops only that entry, and no refusal is returned for it.
        if (CLogEventsSerializer::CheckLengths(*param))
            events.push_back(std::make_shared<CLogEvent>(std::move(param)));
    }
    SqlOutcome stored;
    std::size_t written = 0;
    {
        std::lock_guard statement(m_statementMutex);
        stored = m_serializer->InsertMany(events, written);
        std::lock_guard lock(m_mutex);
        // Only the prefix that InsertMany stored is kept, so m_events matches the table even after
        // a failed batch. The locks are taken in the same order as in Add and Reload, statement
        // lock first.
        m_events.insert(m_events.end(), events.begin(), events.begin() + std::ptrdiff_t(written));
    }
    if (!stored) {
        stored.Report();
        return WriteResult::Failed(stored.sqlCode);
    }
    return {};
}

bool CLogEvents::Reload()
{
    // The rows are read aside and only then replace what is held: a reload that
    // fails half way (a lost connection) leaves the log as it was.
    std::vector<CLogEventPtr> loaded;
    SqlOutcome read;
    {
        std::lock_guard statement(m_statementMutex);
        read = m_serializer->Load(loaded);
        if (read) {
            std::lock_guard lock(m_mutex);
            // The swap moves the old entries into loaded, which is destroyed at return, after
            // m_mutex is released.
            m_events.swap(loaded);
        }
    }
    // Called whatever the outcome, once both locks are released.
    read.Report();
    return read.ok;
}

std::vector<CLogEventPtr> CLogEvents::GetEvents() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy of the pointer list made under the lock, so callers can iterate while other
    // threads add entries. The entries themselves are shared.
    return m_events;
}

std::size_t CLogEvents::GetCount() const
{
    std::lock_guard lock(m_mutex);
    return m_events.size();
}
