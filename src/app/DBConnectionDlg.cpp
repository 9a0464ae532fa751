#include "app/DBConnectionDlg.h"

#include "app/ConnectionAttempt.h"
#include "platform/AppStyle.h"
#include "platform/MessageBoxes.h"
#include "platform/Registry.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "storage/DBConnector.h"
#include "ui_DBConnectionDlg.h"

#include <QEventLoop>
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
    m_ui->hostEdit->setPlaceholderText(QStringLiteral("localhost"));

    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CDBConnectionDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CDBConnectionDlg::reject);

    FillFromSettings();
    setMinimumWidth(460);
    adjustSize();
}

CDBConnectionDlg::~CDBConnectionDlg()
{
    WaitForWorker();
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
    if (m_worker)
        return;
    const ConnectionEntries entries { m_ui->hostEdit->text(), m_ui->portEdit->text(), m_ui->userEdit->text(),
                                      m_ui->passwordEdit->text(), m_ui->masterEdit->text() };
    auto prepared = CConnectionAttempt::Prepare(entries);
    if (auto* refusal = std::get_if<QString>(&prepared)) {
        ShowMessage(this, *refusal);
        return;
    }
    const ConnectionFields fields = std::get<ConnectionFields>(std::move(prepared));
    m_pendingUserName = TrimLeading(entries.userName);

    SetBusy(true);
    auto result = std::make_shared<std::atomic<int>>(-1);
    m_workerResult = result;
    const bool forgetMasterPassword = !m_reconnect;
    m_worker.reset(QThread::create([fields, result, forgetMasterPassword] {
        CRegistry settings;
        result->store(CConnectionAttempt::Run(fields, settings, forgetMasterPassword));
    }));
    connect(m_worker.get(), &QThread::finished, this, [this] { OnAttemptFinished(m_workerResult->load()); });
    m_worker->start();
}

void CDBConnectionDlg::reject()
{
    // Nothing can stop a connect in progress; it ends within the connect timeout.
    hide();
    WaitForWorker();
    QDialog::reject();
}

void CDBConnectionDlg::WaitForWorker()
{
    if (!m_worker)
        return;
    // The worker may need the user interface thread meanwhile (a database event
    // waits for it), so the wait keeps events flowing.
    if (m_worker->isRunning()) {
        QEventLoop loop;
        connect(m_worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        if (m_worker->isRunning())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    m_worker->wait();
    m_worker.reset();
}

void CDBConnectionDlg::OnAttemptFinished(int result)
{
    if (m_worker) {
        m_worker->wait();
        m_worker.reset();
    }
    m_lastResult = result;
    SetBusy(false);
    emit AttemptFinished(result);
    if (!isVisible())
        return; // cancelled meanwhile
    if (result == ConnectResult::Ok) {
        m_enteredUserName = m_pendingUserName;
        QDialog::accept();
        return;
    }
    ShowMessage(this, CConnectionAttempt::MessageForResult(result), MessageIcon::Error);
}

void CDBConnectionDlg::SetBusy(bool busy)
{
    m_ui->busyPanel->setVisible(busy);
    m_ui->hostEdit->setEnabled(!busy);
    m_ui->portEdit->setEnabled(!busy);
    m_ui->userEdit->setEnabled(!busy);
    m_ui->passwordEdit->setEnabled(!busy);
    m_ui->masterEdit->setEnabled(!busy);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!busy);
}
