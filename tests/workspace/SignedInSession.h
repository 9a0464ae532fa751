#pragma once

// The whole client signed in to the test server as a person would be: the
// application started with its main window on a private instance channel and
// a fixed work area, so commands run exactly as they do for a user.

#include "../app/AppTestSupport.h"
#include "app/MainFrame.h"
#include "app/TessarinDesktopApp.h"
#include "model/ItemLists.h"
#include "platform/OneInstance.h"
#include "storage/DatabaseObj.h"
#include "workspace/TessarinDesktopView.h"

#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>

class SignedInSession
{
public:
    SignedInSession(const std::string& account, const std::string& password, const std::string& master)
        : m_app(std::make_unique<CTessarinDesktopApp>(QStringList()))
    {
        m_app->SetInstanceChannel(
            std::make_unique<COneInstance>(m_folder.filePath(QStringLiteral("channel"))));
        m_app->SetWorkArea(QRect(0, 0, 1280, 800));
        m_app->SetSignInHandler([account, password, master]() -> std::optional<std::string> {
            if (SignInShared(account, password, master) != 0)
                return std::nullopt;
            return account;
        });
        m_started = m_app->InitInstance();
    }
    SignedInSession(const SignedInSession&) = delete;
    SignedInSession& operator=(const SignedInSession&) = delete;
    ~SignedInSession() { Close(); }

    // Closing the window saves the navigation state, as a person closing it would.
    void Close()
    {
        if (m_app && m_app->GetMainFrame())
            m_app->GetMainFrame()->close();
        m_app.reset();
    }

    bool Started() const { return m_started; }
    CTessarinDesktopApp& App() { return *m_app; }
    CTessarinDesktopView& View()
    {
        return *static_cast<CTessarinDesktopView*>(m_app->GetMainFrame()->GetView());
    }
    CDatabaseObj& Database() { return m_app->GetDatabase(); }

    // The first record of that name in memory, deleted ones included.
    CRecord* Record(const std::string& name) { return Find(name, true); }
    // The first record of that name that has not been deleted.
    CRecord* LiveRecord(const std::string& name) { return Find(name, false); }

    int CountLive(const std::string& name)
    {
        int n = 0;
        for (CRecord* record : Database().GetRecords().Records())
            n += !record->IsRemoved() && record->GetFieldText(0) == name;
        return n;
    }

    // Opens the record's group and selects the record, as a click would;
    // nullptr when there is no such record or the view cannot show it.
    CRecord* Select(const std::string& name)
    {
        CRecord* record = Record(name);
        if (!record)
            return nullptr;
        View().ChooseGroup(record->GetGroupUID());
        return View().SelectRecord(record) ? record : nullptr;
    }

private:
    CRecord* Find(const std::string& name, bool removedToo)
    {
        for (CRecord* record : Database().GetRecords().Records()) {
            if ((removedToo || !record->IsRemoved()) && record->GetFieldText(0) == name)
                return record;
        }
        return nullptr;
    }

    QTemporaryDir m_folder;
    std::unique_ptr<CTessarinDesktopApp> m_app;
    bool m_started = false;
};
