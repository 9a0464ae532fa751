/*
 * Runs the Security page of the options sheet. It labels the controls from the string table and
 * loads them from the caller's SecurityOptions and from the application preferences, then reports
 * every later edit through Changed. The minimise choice, clipboard clearing and autostart entry
 * are written only by Apply, while Options() copies the other control states onto the options the
 * page was given. The sheet calls MinutesAccepted before Apply and calls RefuseMinutes when it is
 * false, because Options() quietly keeps the old minutes when the entry is bad.
 */
#include "workspace/PrefSettingPP1.h"

#include "platform/MessageBoxes.h"
#include "resources/Strings.h"
#include "storage/AppPrefs.h"
#include "ui_PrefSettingPP1.h"

#include <QRegularExpressionValidator>
#include <algorithm>

CPrefSettingPP1::CPrefSettingPP1(COptionsTarget& target, const CUserItem* user,
                                 const SecurityOptions& options, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::CPrefSettingPP1>())
    , m_target(target)
    , m_user(user)
    , m_options(options)
{
    // setupUi has to run first, because it creates every m_ui control used below.
    m_ui->setupUi(this);
    m_ui->autoLockBox->setText(LoadString(StringId::AutoLockCheck));
    m_ui->sleepMinutesLabel->setText(LoadString(StringId::AutoLockMinutesLabel));
    m_ui->autoSubmitBox->setText(LoadString(StringId::AutoSubmitCheck));
    m_ui->searchGroup->setTitle(LoadString(StringId::SearchOptionsBox));
    m_ui->searchFirstFieldButton->setText(LoadString(StringId::SearchFirstField));
    m_ui->searchAllFieldsButton->setText(LoadString(StringId::SearchAllFields));
    m_ui->clipboardGroup->setTitle(LoadString(StringId::ClearClipboardBox));
    m_ui->clearOnExitBox->setText(LoadString(StringId::ClearOnExitCheck));
    m_ui->clearAfterBox->setText(LoadString(StringId::ClearAfterCheck));
    m_ui->clearAfterLabel->setText(LoadString(StringId::ClearAfterMinutesLabel));
    m_ui->minimizeGroup->setTitle(LoadString(StringId::MinimizeOptionsBox));
    m_ui->minimizeToTrayButton->setText(LoadString(StringId::MinimizeToTray));
    m_ui->minimizeToTaskBarButton->setText(LoadString(StringId::MinimizeToTaskBar));
    m_ui->startUpBox->setText(LoadString(StringId::RunOnStartUp));
    m_ui->screenLockBox->setText(LoadString(StringId::LockOnScreenLock));

    // Digits only but no upper bound: a number above the maximum must reach
    // the check on OK, which says what the maximum is.
    m_ui->sleepMinutesEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), this));
    // The box, field and label are hidden together. MinutesAccepted then skips the range check, so
    // bad text in a hidden field never blocks OK.
    for (QWidget* control :
         { static_cast<QWidget*>(m_ui->autoLockBox), static_cast<QWidget*>(m_ui->sleepMinutesEdit),
           static_cast<QWidget*>(m_ui->sleepMinutesLabel) })
        control->setVisible(options.showAutoLock);
    m_ui->autoLockBox->setChecked(options.autoLock);
    // The stored minutes are shown as they are, even outside 1 to maxSleepMinutes; the range is
    // checked only on Apply or OK.
    m_ui->sleepMinutesEdit->setText(QString::number(options.sleepMinutes));
    m_ui->autoSubmitBox->setChecked(options.autoSubmit);
    (options.searchFirstFieldOnly ? m_ui->searchFirstFieldButton : m_ui->searchAllFieldsButton)
        ->setChecked(true);
    m_ui->screenLockBox->setChecked(options.lockOnScreenLock);

    const auto prefs = CAppPrefMgr::GetInstance();
    const ClipboardTimer timer = prefs->GetClearClipboardTimer();
    m_ui->clearOnExitBox->setChecked(prefs->GetClearClipboardOnExit());
    m_ui->clearAfterBox->setChecked(timer.enabled);
    // A stored timer of 0 minutes shows as 1 (for example {false, 0} shows 1, greyed out), so
    // Apply later stores 1 rather than 0.
    m_ui->clearAfterSpin->setValue(std::max(1, int(timer.minutes)));
    // The spin box is editable only while "clear after" is ticked; the toggled connection below
    // keeps it that way afterwards.
    m_ui->clearAfterSpin->setEnabled(timer.enabled);
    (prefs->GetMinimiseToSysTray() ? m_ui->minimizeToTrayButton : m_ui->minimizeToTaskBarButton)
        ->setChecked(true);
    m_ui->startUpBox->setChecked(m_autostart.IsRegistered(CAutostart::ProgramPath()));

    connect(m_ui->clearAfterBox, &QCheckBox::toggled, m_ui->clearAfterSpin, &QSpinBox::setEnabled);
    // clicked fires only on a user click, never on setChecked, so loading the box cannot mark the
    // autostart entry for change.
    connect(m_ui->startUpBox, &QCheckBox::clicked, this, [this] { m_startUpClicked = true; });
    // These connections are made after every control is loaded, so loading emits no Changed and
    // the sheet's Apply button stays disabled until the user edits something.
    for (QAbstractButton* button : { static_cast<QAbstractButton*>(m_ui->autoLockBox),
                                     static_cast<QAbstractButton*>(m_ui->autoSubmitBox),
                                     static_cast<QAbstractButton*>(m_ui->searchFirstFieldButton),
                                     static_cast<QAbstractButton*>(m_ui->searchAllFieldsButton),
                                     static_cast<QAbstractButton*>(m_ui->clearOnExitBox),
                                     static_cast<QAbstractButton*>(m_ui->clearAfterBox),
                                     static_cast<QAbstractButton*>(m_ui->minimizeToTrayButton),
                                     static_cast<QAbstractButton*>(m_ui->minimizeToTaskBarButton),
                                     static_cast<QAbstractButton*>(m_ui->startUpBox),
                                     static_cast<QAbstractButton*>(m_ui->screenLockBox) })
        connect(button, &QAbstractButton::toggled, this, &CPrefSettingPP1::Changed);
    // The validator admits only digits, so every edit that reaches here enables Apply; whether the
    // number is in range is decided later.
    connect(m_ui->sleepMinutesEdit, &QLineEdit::textChanged, this, &CPrefSettingPP1::Changed);
    connect(m_ui->clearAfterSpin, &QSpinBox::valueChanged, this, &CPrefSettingPP1::Changed);
}

CPrefSettingPP1::~CPrefSettingPP1() = default;

QLineEdit* CPrefSettingPP1::MinutesField() const
{
    return m_ui->sleepMinutesEdit;
}

std::optional<int> CPrefSettingPP1::TypedMinutes() const
{
    // toInt reports failure through whole. The validator allows an empty field, and "" gives whole
    // false.
    bool whole = false;
    const int minutes = m_ui->sleepMinutesEdit->text().toInt(&whole);
    // For example, with a maximum of 60: "" is refused, "0" is refused, "45" gives 45 and "999999"
    // is refused; six digits always fit in an int.
    if (!whole || minutes < 1 || minutes > m_options.maxSleepMinutes)
        return std::nullopt;
    return minutes;
}

SecurityOptions CPrefSettingPP1::Options() const
{
    // The copy starts from the caller's options, so values this page has no control for, such as
    // showAutoLock and maxSleepMinutes, pass through unchanged.
    SecurityOptions options = m_options;
    options.autoLock = m_ui->autoLockBox->isChecked();
    // When the field is empty or out of range, the minutes the page was given are kept.
    options.sleepMinutes = TypedMinutes().value_or(m_options.sleepMinutes);
    options.autoSubmit = m_ui->autoSubmitBox->isChecked();
    options.searchFirstFieldOnly = m_ui->searchFirstFieldButton->isChecked();
    options.lockOnScreenLock = m_ui->screenLockBox->isChecked();
    return options;
}

bool CPrefSettingPP1::MinutesAccepted() const
{
    // While the auto-lock controls are hidden, the typed text is never checked.
    return !m_options.showAutoLock || TypedMinutes().has_value();
}

void CPrefSettingPP1::RefuseMinutes()
{
    // The maximum fills the message's argument, so the warning names the allowed range.
    ShowMessage(this, LoadString(StringId::SleepMinutesRange).arg(m_options.maxSleepMinutes),
                MessageIcon::Warning);
    // Focusing and then selecting all lets the next keystroke replace the refused number.
    m_ui->sleepMinutesEdit->setFocus();
    m_ui->sleepMinutesEdit->selectAll();
}

void CPrefSettingPP1::Apply()
{
    // The autostart entry is registered or removed only after a user click on the box.
    if (m_startUpClicked) {
        if (m_ui->startUpBox->isChecked())
            m_autostart.Register(CAutostart::ProgramPath());
        else
            m_autostart.Unregister();
        // The flag is cleared so that a second Apply without another click leaves the entry alone.
        m_startUpClicked = false;
    }

    const auto prefs = CAppPrefMgr::GetInstance();
    const bool toTray = m_ui->minimizeToTrayButton->isChecked();
    // The choice is stored in the user's preferences and handed to the main view at once, so it
    // takes effect before the sheet closes.
    prefs->SetMinimiseToSysTray(m_user, toTray);
    m_target.SetMinimiseToTray(toTray);

    // The spin value is kept even while the box is unticked, so ticking it again later brings back
    // the same minutes.
    const ClipboardTimer timer { m_ui->clearAfterBox->isChecked(), m_ui->clearAfterSpin->value() };
    m_target.SetClipboardTimer(timer.enabled, timer.minutes);
    prefs->SetClearClipboardOnExit(m_user, m_ui->clearOnExitBox->isChecked());
    prefs->SetClearClipboardTimer(m_user, timer);
}
