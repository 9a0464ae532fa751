#pragma once

#include "platform/Autostart.h"
#include "workspace/OptionsTarget.h"

#include <QWidget>
#include <memory>
#include <optional>

namespace Ui {
class CPrefSettingPP1;
}
class CUserItem;
class QLineEdit;

// The "Security" page of the Options sheet. The clipboard clearing, the
// minimise choice and the start at sign-in are stored by the page itself (the
// first two in the user's preferences, the last in the desktop's autostart
// folder); the other values go back to the sheet's caller through Options().
class CPrefSettingPP1 : public QWidget
{
    Q_OBJECT

public:
    CPrefSettingPP1(COptionsTarget& target, const CUserItem* user, const SecurityOptions& options,
                    QWidget* parent = nullptr);
    ~CPrefSettingPP1() override;

    // The caller's values as the controls show them; the minutes as last
    // accepted while the field holds no whole number.
    SecurityOptions Options() const;

    // True when the minutes are a whole number from 1 to the maximum, or
    // when the auto-lock controls are not shown.
    bool MinutesAccepted() const;
    // Says which minutes are taken and puts the focus on the field.
    void RefuseMinutes();
    // Stores what the page stores itself and hands it to the main view.
    void Apply();

    QLineEdit* MinutesField() const;

signals:
    // Any control changed.
    void Changed();

private:
    std::optional<int> TypedMinutes() const;

    std::unique_ptr<Ui::CPrefSettingPP1> m_ui;
    COptionsTarget& m_target;
    const CUserItem* m_user;
    SecurityOptions m_options;
    CAutostart m_autostart;
    // Only a click on the start-up box changes the autostart entry: an entry
    // made by hand for another program path stays unless the user asks.
    bool m_startUpClicked = false;
};
