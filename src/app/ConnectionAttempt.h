#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

class CRegistry;

// What the user typed into the sign-in dialog.
struct ConnectionEntries
{
    QString host;
    QString port;
    QString userName;
    QString password;
    QString masterPassword;
};

// The entries as they go to the server: Windows-1252 bytes, leading white space removed.
struct ConnectionFields
{
    std::string host;
    uint16_t port = 0;
    std::string userName;
    std::string password;
    std::string masterPassword;
};

// The remembered sign-in of the last successful connection.
struct RememberedSignIn
{
    QString host;
    QString port; // empty when none was kept
    QString userName;
    QString masterPassword;
};

// The entry of the sign-in dialog that a failed attempt most likely got wrong.
enum class SignInEntry
{
    Host,
    Port,
    UserName,
    Password,
    MasterPassword,
};

// One sign-in attempt: checks the entries, opens the server connection, selects
// the schema, checks the master password and, only when all of that succeeded,
// remembers host, port, account name and master password (never the password).
class CConnectionAttempt
{
public:
    // The entries ready to send, or the message that refuses them.
    static std::variant<ConnectionFields, QString> Prepare(const ConnectionEntries& entries);

    // Runs the attempt on the shared connection; call it on a worker thread. The
    // result is 0, 256 (wrong master password), 257/258 (schema) or the
    // connector's error code. Settings are written to the store only for 0.
    // With forgetMasterPassword the master password is read again from the
    // server (a new sign-in may reach another safe); a reconnect keeps it.
    static int Run(const ConnectionFields& fields, CRegistry& settings, bool forgetMasterPassword);

    // The message for a result code other than 0.
    static QString MessageForResult(int code);
    // What was tried, in words, for a result code other than 0: tells a typing
    // mistake from a server that is not there.
    static QString DescribeAttempt(int code, const ConnectionFields& fields);
    // The entry to correct after a result code other than 0.
    static SignInEntry EntryToCorrect(int code);

    static RememberedSignIn ReadRemembered(const CRegistry& settings);
    static bool StoreRemembered(CRegistry& settings, const ConnectionFields& fields);
};

// Leading white space (blank, tab, new line and the like) removed.
QString TrimLeading(const QString& text);

// The port after steps of the up-down control: up from 65535 gives 1, down from
// 1 or 0 gives 65535.
unsigned StepPort(unsigned port, int steps);

// The text as Windows-1252 bytes, or the message that names the first character
// the safe cannot hold.
std::variant<std::string, QString> ToSafeText(const QString& text);
