/*
 * Maps an AttachmentResult's status to the text a warning shows, filling in the failing path or
 * file name where the message takes one.
 */
#include "workspace/AttachmentMessages.h"

#include "exchange/Attachments.h"
#include "resources/Strings.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString shownName(const QString& path)
{
    // Native separators for display: on Windows, C:/Safe/a.pdf is shown as C:\Safe\a.pdf.
    return QDir::toNativeSeparators(path);
}

} // namespace

QString AttachmentFailureText(const AttachmentResult& result)
{
    switch (result.status) {
    case AttachmentStatus::TooLarge:
        return LoadString(StringId::AttachmentTooLarge);
    case AttachmentStatus::Unreadable:
        return LoadString(StringId::AttachmentUnreadable).arg(shownName(result.path));
    case AttachmentStatus::BadName:
        // Only the file name is quoted here, not its folder: /home/u/report.pdf is shown as
        // report.pdf.
        return LoadString(StringId::AttachmentNameNotStorable).arg(QFileInfo(result.path).fileName());
    case AttachmentStatus::WriteFailed:
        // A name too long for its column is the user's to fix; anything else asks for a reload.
        if (result.write.status == WriteStatus::TextTooLong)
            return QString::fromStdString(result.write.Describe());
        return LoadString(StringId::OperationFailed);
    case AttachmentStatus::NoPrivateFolder:
        return LoadString(StringId::AttachmentNoPrivateFolder);
    case AttachmentStatus::NotWritten:
        return LoadString(StringId::AttachmentNotWritten).arg(shownName(result.path));
    // These statuses have no text of their own. They fall through to the general failure message
    // below, as does any value outside the listed enumerators.
    case AttachmentStatus::Ok:
    case AttachmentStatus::NoKey:
    case AttachmentStatus::NoAttachment:
    case AttachmentStatus::NotStored:
    case AttachmentStatus::ReadFailed:
        break;
    }
    return LoadString(StringId::OperationFailed);
}
