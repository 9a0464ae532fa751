#pragma once

#include <QString>
#include <functional>

// Hands a file to the desktop's mail client as the attachment of a new message,
// which the user then addresses and sends (or discards) there. Tests install
// their own sender to see what would be sent.

// Result codes; any other number is the mail tool's own failure.
namespace MailResult {
constexpr int Ok = 0;
constexpr int NoFile = 4097; // the path is empty
constexpr int NoMailClient = 4099; // no tool to hand mail to the desktop
} // namespace MailResult

using MailSender = std::function<int(const QString& subject, const QString& attachmentPath)>;

// Installs the sender; an empty one brings back the desktop's (xdg-email).
void SetMailSender(MailSender sender);

// Opens a new message with the subject and the file attached and returns once
// the mail client has taken it over. A user who closes the compose window, and
// a desktop without a mail client, are no errors the caller reports.
int SendFileByMail(const QString& path, const QString& subject);
