#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

// Every message box of the client goes through ShowMessage, so that tests can
// record the texts and give the answers instead of a person clicking.

enum class MessageIcon
{
    None,
    Information,
    Warning,
    Error,
    Question,
};

enum class MessageButtons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    // "Yes", "No", "Backup", in this order: a deletion that can first keep a copy.
    YesNoBackup,
};

enum class MessageAnswer
{
    Ok,
    Cancel,
    Yes,
    No,
    Backup,
};

struct MessageRequest
{
    QWidget* parent = nullptr;
    QString text;
    QString caption; // the application's title when empty
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    // For a question whose "Yes" destroys something: Return and a stray click on
    // the default button answer No.
    bool noIsDefault = false;
    // A second, smaller paragraph under the text: what exactly was tried or found.
    QString details = {};
};

// A refusal for a missing right begins with this; it is shown as a warning.
bool IsRefusalText(const QString& text);

class MessageSink
{
public:
    virtual ~MessageSink() = default;
    virtual MessageAnswer Show(const MessageRequest& request) = 0;
};

// Installs the sink; an empty pointer brings back the real message boxes.
void SetMessageSink(std::shared_ptr<MessageSink> sink);

// Shows the message modally and returns the answer. Callable from any thread:
// a worker waits until the user interface thread has shown it. Texts are shown
// as they are, never as markup: they may hold names read from the safe.
MessageAnswer ShowMessage(const MessageRequest& request);
MessageAnswer ShowMessage(QWidget* parent, const QString& text, MessageIcon icon = MessageIcon::None,
                          const QString& caption = {}, MessageButtons buttons = MessageButtons::Ok);

// The title every window and message box of the client carries.
QString ApplicationTitle();

// Remembers every message and answers from a queue (Ok or Yes when it is empty).
// An optional reaction runs while the "message box" is up, as a person would act
// while reading it.
class RecordingMessageSink : public MessageSink
{
public:
    MessageAnswer Show(const MessageRequest& request) override;

    void QueueAnswer(MessageAnswer answer) { m_answers.push_back(answer); }
    void SetReaction(std::function<void(const MessageRequest&)> reaction)
    {
        m_reaction = std::move(reaction);
    }

    const std::vector<MessageRequest>& Requests() const { return m_requests; }
    QStringList Texts() const;
    QString LastText() const { return m_requests.empty() ? QString() : m_requests.back().text; }
    void Clear() { m_requests.clear(); }

private:
    std::vector<MessageRequest> m_requests;
    std::vector<MessageAnswer> m_answers;
    std::function<void(const MessageRequest&)> m_reaction;
};
