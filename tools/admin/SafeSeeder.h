#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CAdminConnection;

struct CDemoOptions
{
    bool createAccounts = true; // the two demo accounts, alice and bob
    std::string alicePassword = "alice-Demo-2024";
    std::string bobPassword = "bob-Demo-2024";
};

struct CSyntheticOptions
{
    int64_t records = 0; // at most 1,000,000
    int groups = 8;
    // Accounts that join the new groups; empty: every account of the safe.
    std::vector<std::string> members;
    uint64_t seed = 0; // 0: a fresh seed
};

struct CSeedResult
{
    int64_t records = 0, groups = 0, customFields = 0, attachments = 0;
};

namespace SafeSeeder {

inline constexpr int64_t kMaxSyntheticRecords = 1000000;

// The demo safe's content: groups of a small company, realistic (invented) records of the
// built-in types with one customised record and one attachment, personal records, and
// the two demo accounts: alice with every right, bob with few (reading, editing and
// printing; adding only in the Marketing group, whose own rights prevail).
CSeedResult SeedDemo(CAdminConnection& connection, const CDemoOptions& options);

// Large synthetic safes for benchmarks: records spread over new groups, about 5 % with
// their own field layout and 1 % with a small attachment, all stored under the master
// password, written with multi-row inserts in one transaction.
CSeedResult SeedSynthetic(CAdminConnection& connection, const CSyntheticOptions& options);

// The database form of a date: "%.4d-%.2d-%.2d %.2d:%.2d:%.2d +0000".
std::string DatabaseDate(int year, int month, int day, int hour, int minute, int second);
// The present time (UTC) in that form.
std::string DatabaseDateNow();

} // namespace SafeSeeder
