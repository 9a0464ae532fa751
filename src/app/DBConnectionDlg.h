#pragma once

#include "app/ConnectionAttempt.h"

#include <QDialog>
#include <atomic>
#include <memory>

namespace Ui {
class CDBConnectionDlg;
}
class QThread;

// The sign-in dialog: server, port, account, password and master password. OK
// runs the connection attempt on a worker thread while the inputs are disabled
// and a busy bar runs; the dialog closes with OK only when the connection is
// open, the schema selected and the master password right.
class CDBConnectionDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CDBConnectionDlg(QWidget* parent = nullptr);
    ~CDBConnectionDlg() override;

    // For a lost connection: the account stays the signed-in one and cannot be
    // changed; the master password is the one already checked in this session.
    void SetReconnectMode(const QString& userName);
    bool IsReconnectMode() const { return m_reconnect; }

    // The last attempt's result code (0 success, -1 when none finished yet).
    int LastResult() const { return m_lastResult; }
    // True from OK until the attempt has ended, also after Cancel ended the dialog.
    bool IsAttempting() const { return m_worker != nullptr; }

    // The account name of the successful attempt, as typed (leading blanks removed).
    QString EnteredUserName() const { return m_enteredUserName; }

    void accept() override;
    void reject() override;

signals:
    void AttemptFinished(int result);

private:
    void FillFromSettings();
    void SetBusy(bool busy);
    void OnAttemptFinished(int result);
    // Puts the focus where the user most likely has to correct something.
    void FocusEntry(SignInEntry entry);
    // Lets a running attempt finish on its own, without the dialog.
    void ReleaseWorker();

    std::unique_ptr<Ui::CDBConnectionDlg> m_ui;
    std::unique_ptr<QThread> m_worker;
    std::shared_ptr<std::atomic<int>> m_workerResult;
    QString m_pendingUserName;
    ConnectionFields m_tried; // host, port and account of the attempt, without its passwords
    QString m_enteredUserName;
    int m_lastResult = -1;
    bool m_reconnect = false;
};
