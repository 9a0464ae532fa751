#include "storage/DBConnector.h"

#include "storage/SqlSupport.h"

#include <cppconn/connection.h>
#include <cppconn/resultset.h>
#include <cppconn/statement.h>
#include <mysql.h>
#include <mysql_driver.h>

namespace {

sql::Driver* driver()
{
    // The driver's first use is not thread-safe: make it once.
    static sql::Driver* instance = sql::mysql::get_mysql_driver_instance();
    return instance;
}

void closeQuietly(sql::Connection* connection)
{
    if (!connection)
        return;
    try {
        if (!connection->isClosed())
            connection->close();
    } catch (const sql::SQLException&) {
        // Already gone on the server side: nothing to close.
    }
}

} // namespace

std::shared_ptr<CDBConnector> CDBConnector::GetInstance()
{
    static std::shared_ptr<CDBConnector> instance(new CDBConnector());
    return instance;
}

void CDBConnector::SetConnectionInfo(const std::string& host, const std::string& user,
                                     const std::string& password, uint16_t port)
{
    std::lock_guard lock(m_mutex);
    m_host = host;
    m_user = user;
    m_password = password;
    m_port = port;
}

std::shared_ptr<sql::Connection> CDBConnector::GetConnection()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_connection || m_host.empty() || m_user.empty() || m_port == 0)
            return m_connection;
    }
    Connect();
    std::lock_guard lock(m_mutex);
    return m_connection;
}

int CDBConnector::Reconnect()
{
    std::shared_ptr<sql::Connection> old;
    {
        std::lock_guard lock(m_mutex);
        old = std::move(m_connection);
    }
    closeQuietly(old.get());
    return Connect();
}

void CDBConnector::SetIoTimeoutSeconds(int seconds)
{
    std::lock_guard lock(m_mutex);
    m_ioTimeoutSeconds = seconds;
}

int CDBConnector::Connect()
{
    sql::ConnectOptionsMap options;
    std::string host, user, password;
    uint16_t port;
    int ioTimeout;
    {
        std::lock_guard lock(m_mutex);
        host = m_host;
        user = m_user;
        password = m_password;
        port = m_port;
        ioTimeout = m_ioTimeoutSeconds;
    }
    if (host.empty() || user.empty() || port == 0)
        return ConnectResult::DriverGaveNothing;

    options["hostName"] = sql::SQLString(FormatSql("tcp://%s:%d", host.c_str(), int(port)));
    options["userName"] = sql::SQLString(user);
    options["password"] = sql::SQLString(password);
    // Texts travel as Windows-1252 bytes, which is the server's latin1.
    options["OPT_CHARSET_NAME"] = sql::SQLString("latin1");
    // Without this the driver hands results back in the server's character set.
    options["characterSetResults"] = sql::SQLString("latin1");
    options["OPT_CONNECT_TIMEOUT"] = ConnectTimeoutSeconds;
    options["OPT_READ_TIMEOUT"] = ioTimeout;
    options["OPT_WRITE_TIMEOUT"] = ioTimeout;
    options["OPT_RECONNECT"] = false;

    int result = ConnectResult::Ok;
    try {
        std::shared_ptr<sql::Connection> connection(driver()->connect(options));
        if (connection) {
            std::lock_guard lock(m_mutex);
            m_connection = std::move(connection);
        } else {
            result = ConnectResult::DriverGaveNothing;
        }
    } catch (const sql::SQLException& e) {
        result = e.getErrorCode();
        if (result == 0)
            result = ConnectResult::DriverGaveNothing;
    } catch (const std::exception&) {
        result = ConnectResult::DriverGaveNothing;
    }
    // Connects run on short-lived worker threads: release the client library's
    // per-thread state now.
    mysql_thread_end();
    return result;
}

int CDBConnector::UseSchema()
{
    std::shared_ptr<sql::Connection> connection;
    {
        std::lock_guard lock(m_mutex);
        connection = m_connection;
    }
    if (!connection)
        return ConnectResult::NoConnection;
    try {
        connection->setSchema("TESSARINDB");
    } catch (const std::exception&) {
        return ConnectResult::SchemaRefused;
    }
    return ConnectResult::Ok;
}

std::string ReadStoredMasterPassword(sql::Connection& connection)
{
    std::unique_ptr<sql::Statement> statement(connection.createStatement());
    std::unique_ptr<sql::ResultSet> rows(
        statement->executeQuery("SELECT VALUE FROM DATABASEINFOTABLE WHERE NAME='DBPASSWORD'"));
    std::string password;
    if (rows->next())
        password = StoredSecretCipher().DecryptText(ReadBlob(*rows, 1, 4096));
    return password;
}

bool ReadMasterPassword(std::string& password)
{
    return RunGuarded([&] {
        auto connection = CDBConnector::GetInstance()->GetConnection();
        if (!connection)
            return false;
        password = ReadStoredMasterPassword(*connection);
        return true;
    });
}

namespace {
std::mutex masterMutex;
std::shared_ptr<CMasterPwdMgr> masterInstance;
} // namespace

std::shared_ptr<CMasterPwdMgr> CMasterPwdMgr::GetInstance()
{
    {
        std::lock_guard lock(masterMutex);
        if (masterInstance && masterInstance->m_loaded)
            return masterInstance;
    }
    // Read without the lock: a lost connection runs the session's handling from
    // inside the read, and that may well ask for the master password itself.
    std::shared_ptr<CMasterPwdMgr> read(new CMasterPwdMgr());
    read->Load();
    std::lock_guard lock(masterMutex);
    // A failed read is not cached: an unreadable password must never pass as
    // empty. A password another thread read meanwhile is kept.
    if (!masterInstance || !masterInstance->m_loaded)
        masterInstance = std::move(read);
    return masterInstance;
}

void CMasterPwdMgr::Reset()
{
    std::lock_guard lock(masterMutex);
    masterInstance.reset();
}

void CMasterPwdMgr::Load()
{
    m_loaded = ReadMasterPassword(m_password);
}
