#pragma once

// Helpers shared by the client's tests: recorded message boxes and process
// exits, a private settings folder, signing the shared connection in, and
// acting on the next modal dialog as a person would.

#include "TestServer.h"
#include "app/ConnectionAttempt.h"
#include "platform/MessageBoxes.h"
#include "platform/ProcessExit.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

// Message boxes are recorded (and answered) instead of shown while it lives.
class ScopedMessages
{
public:
    ScopedMessages()
        : m_sink(std::make_shared<RecordingMessageSink>())
    {
        SetMessageSink(m_sink);
    }
    ~ScopedMessages() { SetMessageSink(nullptr); }

    RecordingMessageSink& operator*() { return *m_sink; }
    RecordingMessageSink* operator->() { return m_sink.get(); }

private:
    std::shared_ptr<RecordingMessageSink> m_sink;
};

// Process exits are recorded instead of ending the test while it lives.
class ScopedExits
{
public:
    ScopedExits()
    {
        SetProcessExitHandler([this](int code) { m_codes.push_back(code); });
    }
    ~ScopedExits() { SetProcessExitHandler({}); }

    const std::vector<int>& Codes() const { return m_codes; }

private:
    std::vector<int> m_codes;
};

// The per-user settings file goes to a private folder for the whole test run.
inline QString UsePrivateSettings(QTemporaryDir& folder)
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    return CRegistry().FilePath();
}

inline ConnectionFields TestConnectionFields(const std::string& account, const std::string& password,
                                             const std::string& master)
{
    ConnectionFields fields;
    fields.host = "127.0.0.1";
    fields.port = static_cast<uint16_t>(TestServer::Port());
    fields.userName = account;
    fields.password = password;
    fields.masterPassword = master;
    return fields;
}

// Opens the shared connection as the account, as a successful sign-in does.
inline int SignInShared(const std::string& account, const std::string& password, const std::string& master)
{
    CRegistry settings;
    return CConnectionAttempt::Run(TestConnectionFields(account, password, master), settings, true);
}

// Runs action on the next modal dialog of class T once it is up (polling the
// event loop), as a person would act on it. Returns at once.
template<typename T> void WhenModal(std::function<void(T*)> action, int timeoutMs = 20000)
{
    auto* timer = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, waited, timeoutMs] {
        *waited += 20;
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            dialog && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(dialog);
            return;
        }
        if (*waited > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}
