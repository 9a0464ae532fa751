#include "platform/MessageBoxes.h"

#include "platform/GuiThread.h"

#include <QMessageBox>
#include <QStringList>
#include <mutex>

namespace {

std::mutex sinkMutex;
std::shared_ptr<MessageSink> installedSink;

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

MessageAnswer answerOf(int button)
{
    switch (button) {
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    default:
        return MessageAnswer::Ok;
    }
}

MessageAnswer showBox(const MessageRequest& request)
{
    QMessageBox box(boxIcon(request.icon), request.caption.isEmpty() ? ApplicationTitle() : request.caption,
                    request.text, boxButtons(request.buttons), request.parent);
    if (request.buttons == MessageButtons::YesNo)
        box.setDefaultButton(request.noIsDefault ? QMessageBox::No : QMessageBox::Yes);
    return answerOf(box.exec());
}

// Closing a message box with the window's close button counts as its negative answer.
MessageAnswer closedAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::OkCancel:
        return MessageAnswer::Cancel;
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    case MessageButtons::Ok:
        break;
    }
    return MessageAnswer::Ok;
}

} // namespace

QString ApplicationTitle()
{
    return QStringLiteral("Tessarin Enterprise");
}

void SetMessageSink(std::shared_ptr<MessageSink> sink)
{
    std::lock_guard lock(sinkMutex);
    installedSink = std::move(sink);
}

MessageAnswer ShowMessage(const MessageRequest& request)
{
    std::shared_ptr<MessageSink> sink;
    {
        std::lock_guard lock(sinkMutex);
        sink = installedSink;
    }
    MessageAnswer answer = closedAnswer(request.buttons);
    RunOnGuiThread([&] { answer = sink ? sink->Show(request) : showBox(request); });
    return answer;
}

MessageAnswer ShowMessage(QWidget* parent, const QString& text, MessageIcon icon, const QString& caption,
                          MessageButtons buttons)
{
    return ShowMessage(MessageRequest { parent, text, caption, icon, buttons });
}

MessageAnswer RecordingMessageSink::Show(const MessageRequest& request)
{
    m_requests.push_back(request);
    if (m_reaction)
        m_reaction(request);
    if (!m_answers.empty()) {
        const MessageAnswer answer = m_answers.front();
        m_answers.erase(m_answers.begin());
        return answer;
    }
    return request.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

QStringList RecordingMessageSink::Texts() const
{
    QStringList texts;
    for (const auto& request : m_requests)
        texts << request.text;
    return texts;
}
