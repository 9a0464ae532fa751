#pragma once

#include <QString>

// Starting the client when the user signs in to the desktop: an XDG autostart
// entry, which the desktop runs at sign-in as Windows runs the values under its
// "Run" key. The entry's file name comes from the value name the other
// clients use, so that one entry stands for one value.
class CAutostart
{
public:
    static constexpr const char* kValueName = "Tessarin iPhone Desktop";

    // The desktop's autostart folder ($XDG_CONFIG_HOME/autostart), or another
    // folder (tests).
    explicit CAutostart(const QString& folder = {});

    QString FilePath() const;

    // True when the entry exists and starts exactly this program.
    bool IsRegistered(const QString& programPath) const;
    // Writes the entry for the program, creating the folder when missing.
    bool Register(const QString& programPath);
    // True when no entry is left.
    bool Unregister();

    // The running program's own path.
    static QString ProgramPath();

    // The Exec value that starts the program without arguments, and back: the
    // program of an Exec value that names one and nothing else.
    static QString ExecValue(const QString& programPath);
    static QString ProgramOfExec(const QString& value);

private:
    QString m_folder;
};
