/*
 * Runs the sign-in dialog. The constructor fills the entries from the remembered sign-in. accept
 * hands the prepared fields to CConnectionAttempt::Run on a QThread. OnAttemptFinished reads the
 * code the thread left in a shared atomic, once the thread's finished signal arrives back on the
 * dialog's thread. SetBusy disables the entries between those two points. reject closes at once,
 * and the destructor's ReleaseWorker detaches a thread that is still running so that it deletes
 * itself later.
 */
#include "app/DBConnectionDlg.h"

#include "app/ConnectionAttempt.h"
#include "platform/AppStyle.h"
#include "platform/MessageBoxes.h"
#include "platform/Registry.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "storage/DBConnector.h"
#include "ui_DBConnectionDlg.h"

#include <QPushButton>
#include <QThread>

CDBConnectionDlg::CDBConnectionDlg(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CDBConnectionDlg>())
{
    m_ui->setupUi(this);
    setWindowTitle(LoadString(StringId::ConnectionDialogTitle));
    setWindowIcon(ApplicationIcon());
    m_ui->iconLabel->setPixmap(ApplicationIcon().pixmap(48, 48));
    QFont titleFont = m_ui->titleLabel->font();
    // The title is 1.45 times the form's font size, so a 10 pt font becomes 14.5 pt bold.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.45);
    titleFont.setBold(true);
    m_ui->titleLabel->setFont(titleFont);
    MuteText(*m_ui->subtitleLabel);
    MuteText(*m_ui->busyLabel);

    // The busy row keeps its place while hidden, so the dialog does not jump.
    QSizePolicy keep = m_ui->busyPanel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_ui->busyPanel->setSizePolicy(keep);
    m_ui->busyLabel->setText(LoadString(StringId::ConnectingToServer));
    m_ui->busyPanel->hide();

    m_ui->userLabel->setText(QStringLiteral("Tessarin Username:"));
    m_ui->passwordLabel->setText(QStringLiteral("Tessarin User Password:"));

    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CDBConnectionDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CDBConnectionDlg::reject);

    FillFromSettings();
    setMinimumWidth(460);
    adjustSize();
}

CDBConnectionDlg::~CDBConnectionDlg()
{
    ReleaseWorker();
}

void CDBConnectionDlg::SetReconnectMode(const QString& userName)
{
    m_reconnect = true;
    m_ui->userEdit->setText(userName);
    m_ui->userEdit->setReadOnly(true);
    m_ui->passwordEdit->setFocus();
}

void CDBConnectionDlg::FillFromSettings()
{
    const CRegistry settings;
    const RememberedSignIn remembered = CConnectionAttempt::ReadRemembered(settings);
    m_ui->hostEdit->setText(remembered.host);
    // An empty remembered port leaves the port text that the form already holds.
    if (!remembered.port.isEmpty())
        m_ui->portEdit->setText(remembered.port);
    m_ui->userEdit->setText(remembered.userName);
    m_ui->masterEdit->setText(remembered.masterPassword);
    // Start where the user has something left to type.
    if (remembered.host.isEmpty())
        m_ui->hostEdit->setFocus();
    else if (remembered.userName.isEmpty())
        m_ui->userEdit->setFocus();
    else
        m_ui->passwordEdit->setFocus();
}

void CDBConnectionDlg::accept()
{
    // A second OK while an attempt runs does nothing: m_worker is set only here and is cleared
    // only when the attempt has been handled or released.
    if (m_worker)
        return;
    const ConnectionEntries entries { m_ui->hostEdit->text(), m_ui->portEdit->text(), m_ui->userEdit->text(),
                                      m_ui->passwordEdit->text(), m_ui->masterEdit->text() };
    auto prepared = CConnectionAttempt::Prepare(entries);
    if (auto* refusal = std::get_if<QString>(&prepared)) {
        ShowMessage(this, *refusal);
        return;
    }
    // Only ConnectionFields can be left in the variant here, because the refusal case has already
    // returned.
    const ConnectionFields fields = std::get<ConnectionFields>(std::move(prepared));
    // The typed account name is held aside and becomes EnteredUserName only when the attempt
    // succeeds.
    m_pendingUserName = TrimLeading(entries.userName);
    // The passwords are dropped, so DescribeAttempt can later name what was tried without keeping
    // any secret in the dialog.
    m_tried = ConnectionFields { fields.host, fields.port, fields.userName, {}, {} };

    SetBusy(true);
    // The result lives in a shared_ptr so that a thread outliving the dialog still writes to valid
    // memory. It stays -1 if Run never stores a code.
    auto result = std::make_shared<std::atomic<int>>(-1);
    m_workerResult = result;
    // A reconnect keeps the master password already checked in this session; a first sign-in reads
    // it again.
    const bool forgetMasterPassword = !m_reconnect;
    // The lambda captures copies of fields, the shared result and the flag, and nothing of the
    // dialog. It builds its own CRegistry on the worker thread.
    m_worker.reset(QThread::create([fields, result, forgetMasterPassword] {
        CRegistry settings;
        result->store(CConnectionAttempt::Run(fields, settings, forgetMasterPassword));
    }));
    // The dialog is the context object, so the finished signal is queued to the dialog's thread
    // and OnAttemptFinished runs there, after Run has stored its code.
    connect(m_worker.get(), &QThread::finished, this, [this] { OnAttemptFinished(m_workerResult->load()); });
    m_worker->start();
}

void CDBConnectionDlg::reject()
{
    // Cancel ends the dialog at once, whatever the attempt is doing: nothing can
    // stop a connect in progress, and the user must not wait for its timeout.
    QDialog::reject();
}

void CDBConnectionDlg::ReleaseWorker()
{
    if (!m_worker)
        return;
    // The attempt holds nothing of the dialog, so it may outlive it: the thread
    // object goes when the thread has ended.
    QThread* worker = m_worker.release();
    // Dropping the dialog's connections keeps OnAttemptFinished from being called on a dialog that
    // is being destroyed.
    worker->disconnect(this);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // A thread that has already finished has emitted its finished signal, so deleteLater would
    // never fire; it is waited on and deleted here instead.
    if (worker->isFinished()) {
        worker->wait();
        delete worker;
    }
}

void CDBConnectionDlg::OnAttemptFinished(int result)
{
    if (m_worker) {
        // finished is emitted before the thread has fully returned, so wait() comes first;
        // deleting a QThread that is still running is not allowed.
        m_worker->wait();
        m_worker.reset();
    }
    m_lastResult = result;
    SetBusy(false);
    // The signal goes out even after Cancel, so the owner learns how an abandoned attempt ended.
    emit AttemptFinished(result);
    // After Cancel the dialog is hidden: the code is recorded and signalled, but no message is
    // shown.
    if (!isVisible())
        return; // cancelled meanwhile
    if (result == ConnectResult::Ok) {
        m_enteredUserName = m_pendingUserName;
        QDialog::accept();
        return;
    }
    // The busy state moved the focus away from the disabled entries; it goes
    // back before the message, so that closing the message lands there.
    FocusEntry(CConnectionAttempt::EntryToCorrect(result));
    MessageRequest message { this, CConnectionAttempt::MessageForResult(result), {}, MessageIcon::Error };
    message.details = CConnectionAttempt::DescribeAttempt(result, m_tried);
    ShowMessage(message);
}

void CDBConnectionDlg::FocusEntry(SignInEntry entry)
{
    // The OK button becomes the default again, so Enter retries the sign-in after a correction.
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setDefault(true);
    // The port entry is handled on its own path and never goes through the QLineEdit pointer
    // below.
    if (entry == SignInEntry::Port) {
        m_ui->portEdit->setFocus(Qt::OtherFocusReason);
        m_ui->portEdit->selectAll();
        return;
    }
    // Password, and any entry not named in the switch, falls to the password field.
    QLineEdit* edit = m_ui->passwordEdit;
    switch (entry) {
    case SignInEntry::Host:
        edit = m_ui->hostEdit;
        break;
    case SignInEntry::UserName:
        // In reconnect mode the account is fixed: its password is what can change.
        edit = m_ui->userEdit->isReadOnly() ? m_ui->passwordEdit : m_ui->userEdit;
        break;
    case SignInEntry::MasterPassword:
        edit = m_ui->masterEdit;
        break;
    case SignInEntry::Port:
    case SignInEntry::Password:
        break;
    }
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void CDBConnectionDlg::SetBusy(bool busy)
{
    m_ui->busyPanel->setVisible(busy);
    m_ui->hostEdit->setEnabled(!busy);
    m_ui->portEdit->setEnabled(!busy);
    m_ui->userEdit->setEnabled(!busy);
    m_ui->passwordEdit->setEnabled(!busy);
    m_ui->masterEdit->setEnabled(!busy);
    // With OK disabled, only Cancel works while busy; accept also refuses a second attempt through
    // its m_worker check.
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!busy);
}
