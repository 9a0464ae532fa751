#include "workspace/GetFileNameDlg.h"

#include "model/Cp1252.h"
#include "platform/MessageBoxes.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "ui_GetFileNameDlg.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <filesystem>
#include <system_error>

namespace {

// One name inside the folder: no separator and no name that means the folder
// itself or its parent, which writing (or replacing!) would reach outside the
// one file asked for. The other clients read names as Windows-1252.
bool IsUsableName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) && ToCp1252(name).has_value();
}

std::filesystem::path NativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// A link, even one pointing nowhere, counts as existing: writing would follow it.
bool ExistsAsEntry(const QString& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(NativePath(path), error));
}

} // namespace

CGetFileNameDlg::CGetFileNameDlg(const QString& folder, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CGetFileNameDlg>())
    , m_folder(folder)
{
    m_ui->setupUi(this);
    setWindowTitle(LoadString(StringId::GetFileNameTitle));
    setWindowIcon(ApplicationIcon());
    m_ui->nameLabel->setText(LoadString(StringId::FileNameLabel));
    m_ui->folderLabel->setText(LoadString(StringId::FolderLabel));
    m_ui->folderEdit->setText(QDir::toNativeSeparators(folder));
    m_ui->folderEdit->setCursorPosition(0);
    m_ui->folderEdit->setToolTip(m_ui->folderEdit->text());
    // A read-only field rather than a label so that a long path scrolls instead
    // of widening the dialog; on the window's colour so it does not invite typing.
    QPalette palette = m_ui->folderEdit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    m_ui->folderEdit->setPalette(palette);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CGetFileNameDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CGetFileNameDlg::reject);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setDefault(true);
    m_ui->nameEdit->setFocus();
    m_ui->nameEdit->selectAll();
    setMinimumWidth(420);
    adjustSize();
}

CGetFileNameDlg::~CGetFileNameDlg() = default;

void CGetFileNameDlg::SetFileName(const QString& name)
{
    m_ui->nameEdit->setText(name);
    m_ui->nameEdit->selectAll();
    m_ui->nameEdit->setFocus();
}

void CGetFileNameDlg::accept()
{
    const QString name = m_ui->nameEdit->text().trimmed();
    if (!IsUsableName(name)) {
        Refuse(LoadString(StringId::InvalidFileName));
        return;
    }
    QString path = m_folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += name + QStringLiteral(".vid");

    if (ExistsAsEntry(path)) {
        MessageRequest question {
            this, LoadString(StringId::FileNameExists), {}, MessageIcon::Question, MessageButtons::YesNo
        };
        question.noIsDefault = true;
        if (ShowMessage(question) != MessageAnswer::Yes) {
            m_ui->nameEdit->selectAll();
            m_ui->nameEdit->setFocus();
            return;
        }
        if (!RemoveExisting(path))
            return;
    }
    m_filePath = path;
    QDialog::accept();
}

bool CGetFileNameDlg::RemoveExisting(const QString& path)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(NativePath(path), error);
    bool removed = false;
    if (std::filesystem::is_directory(status))
        removed = QDir(path).removeRecursively(); // does not descend into linked folders
    else
        removed = QFile::remove(path); // a link goes, not what it points to
    if (removed && !ExistsAsEntry(path))
        return true;
    Refuse(LoadString(StringId::FileNotReplaced));
    return false;
}

void CGetFileNameDlg::Refuse(const QString& message)
{
    ShowMessage(this, message, MessageIcon::Warning);
    m_ui->nameEdit->selectAll();
    m_ui->nameEdit->setFocus();
}
