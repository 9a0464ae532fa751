/*
 * Shows every message of the client through ShowMessage, always on the GUI thread. ShowMessage
 * hands the request either to an installed MessageSink or to a QMessageBox built by showBox. The
 * sink is a shared pointer swapped under a mutex, so a message already on its way keeps the sink
 * it took even if another one is installed meanwhile. RecordingMessageSink stores each request and
 * answers from its queue of prepared answers, falling back to Yes for questions and Ok otherwise.
 */
#include "platform/MessageBoxes.h"

#include "platform/GuiThread.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>
#include <algorithm>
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
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::YesNoBackup: // the third button is added by name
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
        // Ok and any unrecognised result map to Ok; the added Backup button is recognised earlier,
        // in showBox.
        return MessageAnswer::Ok;
    }
}

// A message box sizes itself to its text: a short text under a long caption
// would cut the caption off, and the details would wrap after a few words. The
// least width holds the caption with the window frame's buttons, and the
// details' longest line (up to a reading width) beside the icon.
void keepCaptionAndDetailsReadable(QMessageBox& box, const QString& details)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    constexpr int kFrameButtonsWidth = 120;
    constexpr int kIconAndMarginsWidth = 110;
    constexpr int kReadingWidth = 560;
    const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kFrameButtonsWidth;
    for (const QString& line : details.split(QLatin1Char('\n')))
        width = std::max(
            width, std::min(box.fontMetrics().horizontalAdvance(line), kReadingWidth) + kIconAndMarginsWidth);
    // A zero-height spacer in a new bottom row that spans every column forces that least width on
    // the grid without adding visible height.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(),
                  0, 1, grid->columnCount());
}

MessageAnswer showBox(const MessageRequest& request)
{
    QMessageBox box(boxIcon(request.icon), request.caption.isEmpty() ? ApplicationTitle() : request.caption,
                    request.text, boxButtons(request.buttons), request.parent);
    // Plain text for both labels, so markup-like characters in a message are shown as written.
    box.setTextFormat(Qt::PlainText);
    if (!request.details.isEmpty()) {
        box.setInformativeText(request.details);
        // The informative label has no accessor, so it is found by the object name QMessageBox
        // gives it.
        if (auto* details = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            details->setTextFormat(Qt::PlainText);
    }
    QPushButton* backup = nullptr;
    if (request.buttons == MessageButtons::YesNoBackup) {
        backup = box.addButton(QStringLiteral("Backup"), QMessageBox::ActionRole);
        // In the three-button box, Escape answers No, not the Backup action.
        box.setEscapeButton(QMessageBox::No);
    }
    // Yes/No kinds get Yes as the default button unless noIsDefault is set; the Ok kinds keep the
    // message box's own default.
    if (request.buttons != MessageButtons::Ok && request.buttons != MessageButtons::OkCancel)
        box.setDefaultButton(request.noIsDefault ? QMessageBox::No : QMessageBox::Yes);
    keepCaptionAndDetailsReadable(box, request.details);
    const int button = box.exec();
    // clickedButton is checked first because exec returns no standard code for an added button.
    if (backup && box.clickedButton() == backup)
        return MessageAnswer::Backup;
    return answerOf(button);
}

// Closing a message box with the window's close button counts as its negative answer.
MessageAnswer closedAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::OkCancel:
        return MessageAnswer::Cancel;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoBackup:
        return MessageAnswer::No;
    case MessageButtons::YesNoCancel:
        return MessageAnswer::Cancel;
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

bool IsRefusalText(const QString& text)
{
    return text.startsWith(QLatin1String("You don't have privilege to"));
}

MessageAnswer ShowMessage(const MessageRequest& given)
{
    // Copied so that the icon can be changed without touching the caller's request.
    MessageRequest request = given;
    // Refusals come from many places; they all look alike.
    if (IsRefusalText(request.text))
        request.icon = MessageIcon::Warning;
    std::shared_ptr<MessageSink> sink;
    {
        std::lock_guard lock(sinkMutex);
        // The sink is copied under the lock and used outside it, so a sink's Show may itself call
        // SetMessageSink without dead-locking.
        sink = installedSink;
    }
    MessageAnswer answer = closedAnswer(request.buttons);
    // Captured by reference: RunOnGuiThread returns only after the lambda has run, so request and
    // answer outlive it.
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
    // Prepared answers are used first to last, one per message. m_reaction runs before the answer
    // is picked and sees the request already recorded.
    if (!m_answers.empty()) {
        const MessageAnswer answer = m_answers.front();
        m_answers.erase(m_answers.begin());
        return answer;
    }
    // Without prepared answers, a question is answered Yes and an Ok box gets Ok.
    switch (request.buttons) {
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
    case MessageButtons::YesNoBackup:
        return MessageAnswer::Yes;
    case MessageButtons::Ok:
    case MessageButtons::OkCancel:
        break;
    }
    return MessageAnswer::Ok;
}

QStringList RecordingMessageSink::Texts() const
{
    QStringList texts;
    for (const auto& request : m_requests)
        texts << request.text;
    return texts;
}
