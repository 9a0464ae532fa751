#include "platform/MailClient.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

// How long the hand-over may take: xdg-email returns once the mail client has
// the message, which for a client that is still starting takes a while.
constexpr int kHandOverMs = 60000;

// xdg-email's exit code when no mail client could be found.
constexpr int kXdgToolMissing = 3;

MailSender& installed()
{
    static MailSender sender;
    return sender;
}

int sendWithXdgEmail(const QString& subject, const QString& path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (tool.isEmpty())
        return MailResult::NoMailClient;
    QProcess process;
    process.setProgram(tool);
    // Separate arguments: no shell ever sees the path or the subject.
    process.setArguments({ QStringLiteral("--subject"), subject, QStringLiteral("--attach"), path });
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted() || !process.waitForFinished(kHandOverMs)) {
        process.kill();
        process.waitForFinished();
        return MailResult::NoMailClient;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return MailResult::NoMailClient;
    const int code = process.exitCode();
    return code == kXdgToolMissing ? MailResult::NoMailClient : code;
}

} // namespace

void SetMailSender(MailSender sender)
{
    installed() = std::move(sender);
}

int SendFileByMail(const QString& path, const QString& subject)
{
    if (path.isEmpty())
        return MailResult::NoFile;
    if (const MailSender& sender = installed())
        return sender(subject, path);
    return sendWithXdgEmail(subject, path);
}
