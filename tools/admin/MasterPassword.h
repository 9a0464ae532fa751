#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CAdminConnection;

struct CReencryptResult
{
    int64_t rows = 0; // rows whose stored texts changed
    int64_t values = 0; // stored texts written anew
};

namespace MasterPassword {

// The accounts of the safe that have a session open on the server. A running client
// keeps the key it loaded with and would go on writing texts under it.
std::vector<std::string> OpenSessions(CAdminConnection& connection);
// Whether the connection's account sees other accounts' sessions at all.
bool SeesEverySession(CAdminConnection& connection);

// Sets, changes or (with an empty new one) removes the master password, and stores every
// text of the safe's items again under the new key, all in one transaction. Refuses,
// changing nothing, when oldPassword is not the safe's master password, when an account
// of the safe has a session open, when a stored text does not decode under the old key,
// or when a text would not fit its column under the new key.
CReencryptResult Change(CAdminConnection& connection, std::string_view oldPassword,
                        std::string_view newPassword);

} // namespace MasterPassword
