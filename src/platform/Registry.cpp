/*
 * Wraps one QSettings INI file as a store of named strings and byte arrays. Reads go straight to
 * QSettings; each write first makes sure the file exists owner-only, then sets the value and
 * flushes at once. Flush syncs to disk and sets mode 0600 again, so the file keeps that mode
 * however QSettings writes it.
 */
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The store holds the remembered master password: it is created owner-only
// before anything is written, so there is no moment in which others can read it.
void createOwnerOnly(const QString& filePath)
{
    const QFileInfo info(filePath);
    // The folder is made first, then narrowed to 0700, so the file below never sits in a folder
    // others can list.
    QDir().mkpath(info.absolutePath());
    ::chmod(QFile::encodeName(info.absolutePath()).constData(), 0700);
    const QByteArray path = QFile::encodeName(filePath);
    // O_CREAT without O_TRUNC leaves an existing file's contents alone; the descriptor is only
    // needed for the creation.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    ::chmod(path.constData(), 0600);
}

} // namespace

CRegistry::CRegistry()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("brindlecor"),
                                             QStringLiteral("tessarin enterprise")))
{
}

CRegistry::CRegistry(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

CRegistry::~CRegistry()
{
    // Pending changes reach the file even when no write method flushed them.
    Flush();
}

QString CRegistry::FilePath() const
{
    return m_settings->fileName();
}

bool CRegistry::Exists() const
{
    return QFileInfo::exists(FilePath());
}

std::optional<QString> CRegistry::ReadString(const QString& name) const
{
    const QVariant value = m_settings->value(name);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

std::optional<QByteArray> CRegistry::ReadBinary(const QString& name) const
{
    const QVariant value = m_settings->value(name);
    if (!value.isValid())
        return std::nullopt;
    return value.toByteArray();
}

bool CRegistry::WriteString(const QString& name, const QString& value)
{
    PrepareFile();
    m_settings->setValue(name, value);
    return Flush();
}

bool CRegistry::WriteBinary(const QString& name, const QByteArray& value)
{
    PrepareFile();
    m_settings->setValue(name, value);
    return Flush();
}

bool CRegistry::DeleteValue(const QString& name)
{
    if (!m_settings->contains(name))
        return true;
    m_settings->remove(name);
    return Flush();
}

bool CRegistry::Flush()
{
    m_settings->sync();
    // sync may create or rewrite the file, so the mode is set again after every flush.
    if (Exists())
        ::chmod(QFile::encodeName(FilePath()).constData(), 0600);
    // Only QSettings' own status decides the result; a failed chmod does not turn it into false.
    return m_settings->status() == QSettings::NoError;
}

void CRegistry::PrepareFile()
{
    if (!Exists())
        createOwnerOnly(FilePath());
}
