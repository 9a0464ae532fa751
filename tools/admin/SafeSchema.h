#pragma once

#include <optional>
#include <string>
#include <vector>

class CAdminConnection;

namespace SafeSchema {

// The statements that create schema TESSARINDB and its tables, in an order that
// satisfies every foreign key. Column order is the clients' contract: rows are written
// with positional VALUES lists and read by column number.
const std::vector<std::string>& CreateStatements();

// The server's conventional account-details table that the clients join to USERTABLE.
const std::string& CreateUserInfoStatement();

// Why a server with this lower_case_table_names cannot hold a safe, or nothing when it
// can. The clients name the tables in upper case and the tooling of other platforms in
// lower case; only a server that folds names serves both.
std::optional<std::string> CheckLowerCaseTableNames(int value);

// Creates the schema and its tables, and mysql.user_info when it is missing.
// Fails when the server does not fold table names or when TESSARINDB already exists.
void Create(CAdminConnection& connection);

// Drops TESSARINDB. The accounts of the safe are the caller's business.
void Drop(CAdminConnection& connection);

} // namespace SafeSchema
