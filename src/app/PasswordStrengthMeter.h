#pragma once

#include "security/PasswordStrength.h"

#include <QString>
#include <QWidget>
#include <string_view>

// A bar and a label that rate a password as it is typed, or the settings of the
// password generator: a red-to-green bar, CStrengthMeterState::kFullWidth pixels
// wide at full strength, over a grey-to-white ground, with the rating written on it.
class CPasswordStrengthMeter : public QWidget
{
    Q_OBJECT

public:
    explicit CPasswordStrengthMeter(QWidget* parent = nullptr);

    // Rates a typed password: bar and label. Characters that Windows-1252 cannot
    // hold count as characters of no class.
    void ShowPasswordStrength(const QString& text);
    void ShowPasswordStrength(std::string_view cp1252Text);
    // Rates generator settings (PasswordFlags bits): the bar only, the label stays.
    void ShowSettingsStrength(int length, unsigned flags);

    int BarWidth() const { return m_state.Width(); }
    QString Label() const { return QString::fromStdString(m_state.Label()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Changed();

    CStrengthMeterState m_state;
};
