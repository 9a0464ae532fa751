#pragma once

// A fresh safe on the test server with one client account signed in through the
// connector, for the tests of item writes and the load.

#include "TestServer.h"
#include "model/UID.h"
#include "model/User.h"
#include "storage/DBConnector.h"
#include "storage/DatabaseEvents.h"
#include "storage/SqlSupport.h"

#include <QTest>
#include <cppconn/resultset.h>
#include <memory>
#include <string>
#include <vector>

class ItemStoreFixture
{
public:
    static constexpr const char* kClientName = "itemstore";
    static constexpr const char* kClientPassword = "Item-Store-1";

    ~ItemStoreFixture()
    {
        CDBConnector::GetInstance()->SetCurrentUser(nullptr);
        SetDatabaseEventHook({});
    }

    // A fresh safe with the master password (empty: none) and the client account
    // signed in. The connector's cipher and flags are set as a load sets them.
    void Create(const std::string& masterPassword)
    {
        if (!m_safe)
            m_safe = std::make_unique<TestSafe>(TestSafeOptions { masterPassword, std::nullopt });
        else
            m_safe->Recreate({ masterPassword, std::nullopt });
        m_userId = m_safe->AddAccount(kClientName, kClientPassword);
        SignIn();
        const auto connector = CDBConnector::GetInstance();
        if (!masterPassword.empty())
            connector->GetEncrypter()->SetKeyFromText(masterPassword);
        connector->GetReader()->SetEncrypted(!masterPassword.empty());
        connector->GetWriter()->SetEncrypted(!masterPassword.empty());
        RefreshUser();
    }

    // Connects the client anew (after a killed session, for instance).
    void SignIn()
    {
        const auto connector = CDBConnector::GetInstance();
        connector->SetConnectionInfo("127.0.0.1", kClientName, kClientPassword, uint16_t(TestServer::Port()));
        QCOMPARE(connector->Reconnect(), 0);
        QCOMPARE(connector->UseSchema(), 0);
    }

    // The signed-in user as the user list gives it: identifier, name and groups.
    void RefreshUser()
    {
        m_user = std::make_unique<CUserItem>();
        m_user->SetUserId(m_userId);
        m_user->SetUserName(kClientName);
        for (const auto& row :
             m_safe->QueryRows("SELECT GROUPID FROM USERGROUPTABLE WHERE USERID = ?", { m_userId }))
            m_user->AddGroupId(row.at(0));
        CDBConnector::GetInstance()->SetCurrentUser(m_user.get());
    }

    // A group made by the administrator, with the client as a member when asked.
    std::string AddGroup(const std::string& name, bool withClient)
    {
        const std::string id = m_safe->AddGroup(name);
        if (withClient)
            m_safe->Safe().AddMember(name, kClientName);
        RefreshUser();
        return id;
    }

    void KillClientSessions() { QVERIFY(m_safe->KillSessions(kClientName) > 0); }

    TestSafe& Safe() { return *m_safe; }
    int64_t Count(const std::string& statement) { return m_safe->QueryInt(statement); }
    // One byte-string column of the first row, read whole.
    std::string Bytes(const std::string& statement)
    {
        auto rows = m_safe->Admin().Query(statement);
        return rows->next() ? ReadBlob(*rows, 1) : std::string();
    }

    const std::string& UserId() const { return m_userId; }
    CUserItem* User() const { return m_user.get(); }

private:
    std::unique_ptr<TestSafe> m_safe;
    std::unique_ptr<CUserItem> m_user;
    std::string m_userId;
};

// An identifier as it stands in a statement.
inline std::string Quoted(const CUID& uid)
{
    return "'" + uid.ToString() + "'";
}

// Collects the codes the storage layer reports through the database-event hook.
class EventRecorder
{
public:
    EventRecorder()
    {
        SetDatabaseEventHook([this](int code) { m_codes.push_back(code); });
    }
    ~EventRecorder() { SetDatabaseEventHook({}); }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    const std::vector<int>& Codes() const { return m_codes; }

private:
    std::vector<int> m_codes;
};
