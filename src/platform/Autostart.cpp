/*
 * Writes, reads and removes a desktop autostart entry that starts a given program. Register builds
 * the Exec line with ExecValue, which first quotes the path by the Exec rules and then applies the
 * value escapes. IsRegistered reads the line back with readExec, undoes both layers through
 * ProgramOfExec and compares the single argument with the path. Every member works on FilePath, a
 * fixed file name inside m_folder.
 */
#include "platform/Autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <iterator>
#include <optional>

namespace {

constexpr QLatin1String kGroup("[Desktop Entry]");
constexpr QLatin1String kExecKey("Exec");

QString entryFileName()
{
    // Lower-cased value name with blanks turned into hyphens, so "My App" would become
    // "my-app.desktop".
    return QString::fromLatin1(CAutostart::kValueName).toLower().replace(QLatin1Char(' '), QLatin1Char('-'))
        + QStringLiteral(".desktop");
}

// The desktop entry format escapes a value's backslashes and control characters
// before the Exec rules are applied to what that gives: each character with the
// letter that follows the backslash for it.
struct ValueEscape
{
    char character;
    char letter;
};
constexpr ValueEscape kValueEscapes[]
    = { { '\\', '\\' }, { '\n', 'n' }, { '\t', 't' }, { '\r', 'r' }, { ' ', 's' } };

QString escapeValue(const QString& text)
{
    QString escaped;
    for (const QChar c : text) {
        const auto* escape
            = std::find_if(std::begin(kValueEscapes), std::end(kValueEscapes),
                           [c](const ValueEscape& e) { return c == QLatin1Char(e.character); });
        // A blank needs no escape inside a value; "\s" is only read.
        if (escape != std::end(kValueEscapes) && escape->letter != 's') {
            escaped += QLatin1Char('\\');
            escaped += QLatin1Char(escape->letter);
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// Reverses escapeValue: a backslash and the letter after it become the matching character of
// kValueEscapes, so "a\sb" reads as "a b". A backslash at the very end is copied unchanged.
QString unescapeValue(const QString& value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            text += c;
            continue;
        }
        const QChar letter = value.at(++i);
        const auto* escape
            = std::find_if(std::begin(kValueEscapes), std::end(kValueEscapes),
                           [letter](const ValueEscape& e) { return letter == QLatin1Char(e.letter); });
        if (escape != std::end(kValueEscapes))
            text += QLatin1Char(escape->character);
        else { // not an escape the format knows: kept as written
            text += c;
            text += letter;
        }
    }
    return text;
}

bool isQuotedEscapable(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\');
}

// The arguments of an Exec command line with quotes and "%%" resolved; nothing
// when the quoting is broken or a field code other than "%%" appears, since
// then the desktop would not run exactly the program named.
std::optional<QStringList> splitCommand(const QString& command)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        // Inside quotes, blanks belong to the argument and only an unescaped quote ends the
        // quoting. A backslash that is not followed by one of the four escapable characters stays
        // as a literal backslash.
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < command.size()
                       && isQuotedEscapable(command.at(i + 1))) {
                current += command.at(++i);
            } else if (c == QLatin1Char('%')) {
                // A lone percent sign is a field code the desktop would expand, so the whole
                // command is refused.
                if (i + 1 == command.size() || command.at(i + 1) != QLatin1Char('%'))
                    return std::nullopt;
                current += command.at(++i);
            } else {
                current += c;
            }
            continue;
        }
        // An unquoted blank or tab ends the current argument, and runs of them yield no empty
        // arguments. An empty pair "" still yields one empty argument, because inArgument is set
        // before the opening quote is seen.
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('%')) {
            if (i + 1 == command.size() || command.at(i + 1) != QLatin1Char('%'))
                return std::nullopt;
            current += command.at(++i);
        } else {
            current += c;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArgument)
        arguments << current;
    return arguments;
}

// The Exec value of the entry's main group; nothing without one.
std::optional<QString> readExec(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Only keys under a header that is exactly the main group count. Any other header
            // switches matching off until the main group appears again.
            inMainGroup = line == kGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // equals > 0 skips lines that start with '='. The first Exec key of the main group wins.
        if (inMainGroup && equals > 0 && QStringView(line).left(equals).trimmed() == kExecKey)
            return QStringView(line).mid(equals + 1).trimmed().toString();
    }
    return std::nullopt;
}

} // namespace

CAutostart::CAutostart(const QString& folder)
    : m_folder(folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                       + QStringLiteral("/autostart")
                                : folder)
{
}

QString CAutostart::FilePath() const
{
    return QDir(m_folder).filePath(entryFileName());
}

bool CAutostart::IsRegistered(const QString& programPath) const
{
    const std::optional<QString> exec = readExec(FilePath());
    // An empty path is refused because ProgramOfExec returns an empty string for any unreadable
    // Exec value, and that would otherwise match.
    return exec && !programPath.isEmpty() && ProgramOfExec(*exec) == programPath;
}

bool CAutostart::Register(const QString& programPath)
{
    if (programPath.isEmpty() || !QDir().mkpath(m_folder))
        return false;
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any earlier entry in place.
    QSaveFile file(FilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QString name = QString::fromLatin1(kValueName);
    const QString entry = kGroup + QStringLiteral("\nType=Application\nName=") + name
        + QStringLiteral("\nExec=") + ExecValue(programPath)
        + QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
    return file.write(entry.toUtf8()) >= 0 && file.commit();
}

bool CAutostart::Unregister()
{
    // The result of remove is not used; checking for the file afterwards makes an entry that was
    // already missing count as success too.
    QFile::remove(FilePath());
    return !QFile::exists(FilePath());
}

QString CAutostart::ProgramPath()
{
    return QCoreApplication::applicationFilePath();
}

QString CAutostart::ExecValue(const QString& programPath)
{
    // Always quoted: a path of plain characters needs no quotes, but one rule
    // for every path is one rule less to get wrong.
    QString command = QStringLiteral("\"");
    // Example: /opt/a b/$x becomes "/opt/a b/\$x" after quoting. escapeValue then doubles that
    // backslash, so the stored value is "/opt/a b/\\$x". A percent sign is written as %%.
    for (const QChar c : programPath) {
        if (isQuotedEscapable(c))
            command += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            command += QLatin1Char('%');
        command += c;
    }
    command += QLatin1Char('"');
    return escapeValue(command);
}

QString CAutostart::ProgramOfExec(const QString& value)
{
    // Undoes the two layers in reverse order: value escapes first, then Exec quoting. A command
    // with anything besides the program yields an empty string.
    const std::optional<QStringList> arguments = splitCommand(unescapeValue(value));
    return arguments && arguments->size() == 1 ? arguments->constFirst() : QString();
}
