#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class QSettings;

// The per-user settings store of the client: an INI file of QSettings
// (organisation "brindlecor", application "tessarin enterprise") that only its
// owner may read or write (mode 0600, folder 0700). Value names are those of the
// other clients' settings ("Host Name", "Username", "Master Password").
class CRegistry
{
public:
    // The client's own store.
    CRegistry();
    // A store in the given file (tests).
    explicit CRegistry(const QString& filePath);
    ~CRegistry();

    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    QString FilePath() const;
    // True when the file exists: nothing has been stored before otherwise.
    bool Exists() const;

    std::optional<QString> ReadString(const QString& name) const;
    std::optional<QByteArray> ReadBinary(const QString& name) const;
    bool WriteString(const QString& name, const QString& value);
    bool WriteBinary(const QString& name, const QByteArray& value);
    bool DeleteValue(const QString& name);

    // Writes pending changes to the file and keeps its owner-only mode.
    bool Flush();

private:
    void PrepareFile();

    std::unique_ptr<QSettings> m_settings;
};
