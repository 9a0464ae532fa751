/*
 * Turns the sign-in form's entries into Windows-1252 connection fields, connects with them and
 * checks the master password, then maps the result code to a message, a sentence about the attempt
 * and the entry to correct. Prepare has to succeed before Run gets its fields; Run writes host,
 * port, user name and master password to the settings only after full success, and ReadRemembered
 * reads them back into the form.
 */
#include "app/ConnectionAttempt.h"

#include "model/Cp1252.h"
#include "platform/Registry.h"
#include "resources/Strings.h"
#include "security/StoredForms.h"
#include "storage/DBConnector.h"
#include "storage/SqlSupport.h"

namespace {

const QString kHostName = QStringLiteral("Host Name");
const QString kPort = QStringLiteral("Port");
const QString kUserName = QStringLiteral("Username");
const QString kMasterPassword = QStringLiteral("Master Password");
constexpr qsizetype kMasterPasswordBuffer = 4096;

} // namespace

// Drops only leading white space, so "  db1 " becomes "db1 "; the trailing space stays part of the
// entry.
QString TrimLeading(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start);
}

// Moves one step at a time and wraps within 1..65535: 65535 plus 2 gives 2, 1 minus 1 gives 65535,
// and so does 0 minus 1.
unsigned StepPort(unsigned port, int steps)
{
    for (; steps > 0; --steps)
        port = port >= 65535 ? 1 : port + 1;
    for (; steps < 0; ++steps)
        port = port <= 1 ? 65535 : port - 1;
    return port;
}

// Gives Windows-1252 bytes, or the refusal text with %s filled by a description of the first
// character that has no such byte ('?' when none is named).
std::variant<std::string, QString> ToSafeText(const QString& text)
{
    if (auto bytes = ToCp1252(text))
        return std::move(*bytes);
    const auto offender = FindNonCp1252Character(text);
    return LoadString(StringId::CharacterNotSupported)
        .replace(QStringLiteral("%s"), DescribeCodePoint(offender ? offender->codePoint : U'?'));
}

// Returns the first refusal in a fixed order: blank port, port that is not a whole number up to
// 65535, blank host, blank user name. Passwords may be empty; the four texts are then converted in
// turn, and the first that Windows-1252 cannot hold ends it.
std::variant<ConnectionFields, QString> CConnectionAttempt::Prepare(const ConnectionEntries& entries)
{
    const QString portText = entries.port.trimmed();
    if (portText.isEmpty())
        return LoadString(StringId::ServerPortBlank);
    bool isNumber = false;
    const unsigned port = portText.toUInt(&isNumber);
    if (!isNumber || port > 65535)
        return LoadString(StringId::InvalidServerDetails);

    const QString host = TrimLeading(entries.host);
    const QString userName = TrimLeading(entries.userName);
    if (host.isEmpty())
        return LoadString(StringId::ServerHostBlank);
    if (userName.isEmpty())
        return LoadString(StringId::UserNameBlank);

    ConnectionFields fields;
    fields.port = static_cast<uint16_t>(port);
    const std::pair<const QString*, std::string*> conversions[] = {
        { &host, &fields.host },
        { &userName, &fields.userName },
    };
    for (const auto& [text, bytes] : conversions) {
        auto converted = ToSafeText(*text);
        if (auto* refusal = std::get_if<QString>(&converted))
            return *refusal;
        *bytes = std::get<std::string>(std::move(converted));
    }
    auto password = ToSafeText(TrimLeading(entries.password));
    if (auto* refusal = std::get_if<QString>(&password))
        return *refusal;
    fields.password = std::get<std::string>(std::move(password));
    auto master = ToSafeText(TrimLeading(entries.masterPassword));
    if (auto* refusal = std::get_if<QString>(&master))
        return *refusal;
    fields.masterPassword = std::get<std::string>(std::move(master));
    return fields;
}

// Stops at the first failing step and returns its code: connecting, opening the schema, then the
// master password, checked after a reset when forgetMasterPassword is set. The settings are
// written only on success, and Ok is returned even if writing them fails.
int CConnectionAttempt::Run(const ConnectionFields& fields, CRegistry& settings, bool forgetMasterPassword)
{
    auto connector = CDBConnector::GetInstance();
    connector->SetConnectionInfo(fields.host, fields.userName, fields.password, fields.port);
    int result = connector->Reconnect();
    if (result == ConnectResult::Ok)
        result = connector->UseSchema();
    if (result != ConnectResult::Ok)
        return result;
    if (forgetMasterPassword)
        CMasterPwdMgr::Reset();
    if (!CMasterPwdMgr::GetInstance()->IsValid(fields.masterPassword))
        return ConnectResult::WrongMasterPassword;
    StoreRemembered(settings, fields);
    return ConnectResult::Ok;
}

// Specific codes are checked before the unreachable group; any code not named here gets the
// general cannot-connect text.
QString CConnectionAttempt::MessageForResult(int code)
{
    if (code == ConnectResult::WrongMasterPassword)
        return LoadString(StringId::InvalidMasterPassword);
    if (code == ConnectResult::SchemaRefused)
        return LoadString(StringId::AccessDeniedToDatabase);
    if (code == 1045)
        return LoadString(StringId::InvalidLoginCredentials);
    // The MariaDB client reports a refused port as 2002, an unreachable host as
    // 2003 and an unknown host name as 2005: all three are wrong server details.
    if (IsServerUnreachable(code) || code == SqlError::UnknownHost)
        return LoadString(StringId::InvalidServerDetails);
    return LoadString(StringId::CannotConnectToDatabase);
}

QString CConnectionAttempt::DescribeAttempt(int code, const ConnectionFields& fields)
{
    // Host "::1" with port 3306 gives "[::1]:3306", host "db1" gives "db1:3306".
    const QString host = FromCp1252(fields.host);
    // A numeric IPv6 address is bracketed, so that its port stays apart.
    const QString address
        = (host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2"))
              .arg(host)
              .arg(fields.port);
    const QString account = FromCp1252(fields.userName);
    switch (EntryToCorrect(code)) {
    case SignInEntry::Host:
        return LoadString(StringId::TriedUnknownHost).arg(host);
    case SignInEntry::Port:
        return LoadString(StringId::TriedNoServer).arg(address);
    case SignInEntry::UserName:
        return LoadString(StringId::TriedSchemaRefused)
            .arg(address, account);
    case SignInEntry::MasterPassword:
        return LoadString(StringId::TriedWrongMasterPassword).arg(address);
    case SignInEntry::Password:
        break;
    }
    // Only the Password verdict reaches here: 1045 gets the sentence naming address and account,
    // any other code the general one with its number.
    if (code == 1045)
        return LoadString(StringId::TriedWrongPassword)
            .arg(address, account);
    return LoadString(StringId::TriedOtherError).arg(address).arg(code);
}

// Every code not matched here, 1045 among them, points to the password entry.
SignInEntry CConnectionAttempt::EntryToCorrect(int code)
{
    if (code == ConnectResult::WrongMasterPassword)
        return SignInEntry::MasterPassword;
    if (code == ConnectResult::SchemaRefused)
        return SignInEntry::UserName;
    if (code == SqlError::UnknownHost)
        return SignInEntry::Host;
    // The name was found, but nothing listens there: most often the port is wrong.
    if (IsServerUnreachable(code))
        return SignInEntry::Port;
    return SignInEntry::Password;
}

// Fills only the values found; without the settings key, RememberedSignIn's defaults come back.
RememberedSignIn CConnectionAttempt::ReadRemembered(const CRegistry& settings)
{
    RememberedSignIn remembered;
    if (!settings.Exists())
        return remembered;
    // Stored texts are Windows-1252 bytes, as the other clients keep them.
    if (auto host = settings.ReadString(kHostName))
        remembered.host = *host;
    // A port that is not a number or lies outside 1..65535 is skipped; a kept one is rewritten, so
    // "03306" becomes "3306".
    if (auto port = settings.ReadString(kPort); port && port->toUInt() > 0 && port->toUInt() <= 65535)
        remembered.port = QString::number(port->toUInt());
    if (auto user = settings.ReadString(kUserName))
        remembered.userName = *user;
    if (auto stored = settings.ReadBinary(kMasterPassword); stored && !stored->isEmpty()) {
        // At most 4096 stored bytes are decrypted; an empty stored value leaves the master
        // password unset.
        const QByteArray bytes = stored->left(kMasterPasswordBuffer);
        remembered.masterPassword
            = FromCp1252(StoredSecretCipher().DecryptText(std::string_view(bytes.constData(), bytes.size())));
    }
    return remembered;
}

// Every write is tried even after one fails, since each call stands before && stored, and false
// comes back if any failed. An empty master password deletes the stored one.
bool CConnectionAttempt::StoreRemembered(CRegistry& settings, const ConnectionFields& fields)
{
    bool stored = settings.WriteString(kHostName, FromCp1252(fields.host));
    stored = settings.WriteString(kPort, QString::number(fields.port)) && stored;
    stored = settings.WriteString(kUserName, FromCp1252(fields.userName)) && stored;
    if (fields.masterPassword.empty()) {
        stored = settings.DeleteValue(kMasterPassword) && stored;
    } else {
        const std::string cipher = StoredSecretCipher().EncryptText(fields.masterPassword);
        stored = settings.WriteBinary(kMasterPassword, QByteArray(cipher.data(), qsizetype(cipher.size())))
            && stored;
    }
    return stored;
}
