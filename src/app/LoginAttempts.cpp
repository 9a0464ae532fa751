/*
 * Keeps the unlock dialog's failure count and decisions. CountFor and StoreCount route the
 * signed-in account through the CAppPrefMgr cache and other accounts through their CAppPrefs rows.
 * Submit compares the typed bytes, logs the attempt, updates the count and shows the messages. At
 * lock-out, WipeLocalFolder clears the account's folder.
 */
#include "app/LoginAttempts.h"

#include "app/EventLogging.h"
#include "model/User.h"
#include "platform/MessageBoxes.h"
#include "resources/Strings.h"
#include "storage/AppPrefs.h"

#include <QDir>
#include <QFileInfo>

int CLoginAttempts::CountFor(const CUserItem* user) const
{
    if (user == m_signedIn)
        return CAppPrefMgr::GetInstance()->GetLoginAttemptCount();
    // A negative stored count reads as 0.
    return std::max(0, CAppPrefs::GetLoginAttemptCount(user));
}

void CLoginAttempts::StoreCount(const CUserItem* user, int count) const
{
    if (user == m_signedIn)
        CAppPrefMgr::GetInstance()->SetLoginAttemptCount(user, count);
    else
        CAppPrefs::SetLoginAttemptCount(user, count);
}

CLoginAttempts::Result CLoginAttempts::Submit(const CUserItem* user, std::string_view typed,
                                              QWidget* parent) const
{
    if (!user)
        return {};
    // The comparison is byte for byte on Windows-1252 text.
    if (typed == user->GetPassword()) {
        StoreCount(user, 0);
        LogEvent("Log on", "Log on succeeded", {}, user->GetUserName());
        return { Outcome::Accepted, 0 };
    }

    LogEvent("Log on", "Log on Failed", {}, user->GetUserName());
    // For example, a stored 4 becomes 5: the wrong-password message, then the warning, then
    // Rejected with 5. A stored 9 becomes 10 and locks out.
    const int count = CountFor(user) + 1;
    StoreCount(user, count);
    if (count < kLimit) {
        ShowMessage(parent, LoadString(StringId::WrongPassword), MessageIcon::Error);
        if (count == kWarningCount)
            ShowMessage(parent, LoadString(StringId::FiveAttemptsLeft), MessageIcon::Warning);
        return { Outcome::Rejected, count };
    }
    ShowMessage(parent, LoadString(StringId::UserLocked), MessageIcon::Error,
                LoadString(StringId::UserLockedCaption));
    WipeLocalFolder(user);
    // The count is reset after lock-out, so the account starts again from zero next time; the
    // Result carries 0.
    StoreCount(user, 0);
    return { Outcome::LockedOut, 0 };
}

QString CLoginAttempts::AttemptsLeftText(int count)
{
    // A count of 7 gives "3" followed by the suffix text.
    return QString::number(kLimit - count) + LoadString(StringId::AttemptsLeftSuffix);
}

void CLoginAttempts::WipeLocalFolder(const CUserItem* user)
{
    const QString path = CAppPrefMgr::GetUserFolder(user);
    if (path.isEmpty() || !user || user->GetUserId().empty())
        return;
    QDir folder(path);
    if (!folder.exists())
        return;
    // Only the files directly in the folder are removed; subfolders other than the two named below
    // are left untouched.
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files)
        QFile::remove(file.absoluteFilePath());
    for (const char* name : { "Files", "Icons" }) {
        const QString subPath = folder.filePath(QString::fromLatin1(name));
        // A link is removed as a link: what it points to is not the account's.
        if (QFileInfo(subPath).isSymLink())
            QFile::remove(subPath);
        else if (QDir sub(subPath); sub.exists())
            sub.removeRecursively();
    }
}
