#pragma once

// One auto-fill: a browser window opened at the record's web address, filled
// once the page has loaded. Nothing waits for the page: the job follows the
// page's signals and ends by itself, with the message "Autofill failed" when
// the page fails, does not finish loading within the time limit or its script
// fails. The window stays open for the user in every case.

#include "autofill/AutoFillBrowser.h"
#include "workspace/AutoFillRules.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

class QWidget;

struct AutoFillResult
{
    bool filled = false; // the page loaded and its script ran
    // The indexes among the page's inputs and forms taken, -1 for none.
    int userInput = -1;
    int passwordInput = -1;
    int submittedForm = -1;
};

class CAutoFill : public QObject
{
    Q_OBJECT

public:
    // Starts the fill and returns its job, which deletes itself once Finished
    // has been sent. An address that is not http or https opens nothing: the
    // message is shown and the result is nullptr.
    static CAutoFill* Start(const AutoFillEntry& entry, bool submit, QWidget* messageParent);

    // How long a page may take to load.
    static constexpr std::chrono::milliseconds kDefaultLoadTimeLimit { 30000 };
    static std::chrono::milliseconds LoadTimeLimit();
    static void SetLoadTimeLimit(std::chrono::milliseconds limit);

    CAutoFillBrowser* Browser() const { return m_browser; }
    // Ends the job without filling and without a message.
    void Abandon();
    // The jobs whose pages are still loading; a lock gives them all up.
    static std::size_t RunningCount();
    static void AbandonAll();

signals:
    void Finished(const AutoFillResult& result);

private:
    CAutoFill(const AutoFillEntry& entry, bool submit, QWidget* messageParent);
    ~CAutoFill() override;

    void Open(const QUrl& address);
    void OnLoadFinished(bool ok);
    void OnScriptResult(const QVariant& value);
    void Fail();
    void Finish(const AutoFillResult& result);

    AutoFillEntry m_entry;
    bool m_submit;
    QPointer<QWidget> m_messageParent;
    QPointer<CAutoFillBrowser> m_browser;
    QTimer m_limit;
    bool m_done = false;
};
