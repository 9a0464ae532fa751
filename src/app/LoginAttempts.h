#pragma once

#include <QString>
#include <string_view>

class CUserItem;
class QWidget;

// The decisions of the unlock dialog: the password check, the per-account count
// of consecutive failures, the warning at the fifth and the lock-out at the tenth
// failure (which wipes the account's local folder), and the log-on entries.
class CLoginAttempts
{
public:
    static constexpr int kWarningCount = 5;
    static constexpr int kLimit = 10;

    enum class Outcome
    {
        Accepted,
        Rejected,
        LockedOut,
    };

    // signedIn is the account of the session: its count lives in the preference
    // cache; other accounts' counts are read from and written to their own rows.
    explicit CLoginAttempts(const CUserItem* signedIn)
        : m_signedIn(signedIn)
    {
    }

    int CountFor(const CUserItem* user) const;
    void StoreCount(const CUserItem* user, int count) const;

    struct Result
    {
        Outcome outcome = Outcome::Rejected;
        int count = 0; // consecutive failures after this attempt, as stored
    };

    // Checks the typed password (Windows-1252 bytes) of user, shows the messages
    // through the message sink, logs the attempt and keeps the count.
    Result Submit(const CUserItem* user, std::string_view typed, QWidget* parent) const;

    // "N Attempts Left." for the label; the label is shown for counts 5 to 9.
    static QString AttemptsLeftText(int count);
    static bool ShowsAttemptsLeft(int count) { return count >= kWarningCount && count < kLimit; }

    // Deletes the plain files directly in the account's local folder and its
    // "Files" and "Icons" folders with everything in them; nothing else.
    static void WipeLocalFolder(const CUserItem* user);

private:
    const CUserItem* m_signedIn;
};
