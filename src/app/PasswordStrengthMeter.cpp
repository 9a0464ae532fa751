#include "app/PasswordStrengthMeter.h"

#include "model/Cp1252.h"

#include <QLinearGradient>
#include <QPainter>
#include <string>

namespace {

// Where the rating is written, from the meter's top left corner.
constexpr int kLabelLeft = 5;
constexpr int kLabelTop = 3;

// Stands for a character Windows-1252 cannot hold: it counts as a character but
// belongs to no class.
constexpr char kNoClassCharacter = '\x7f';

std::string ScoredBytes(const QString& text)
{
    std::string bytes;
    for (const char32_t codePoint : text.toUcs4()) {
        const std::optional<std::string> converted = ToCp1252(QString::fromUcs4(&codePoint, 1));
        bytes += converted ? *converted : std::string(1, kNoClassCharacter);
    }
    return bytes;
}

} // namespace

CPasswordStrengthMeter::CPasswordStrengthMeter(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(tr("Password strength"));
}

void CPasswordStrengthMeter::ShowPasswordStrength(const QString& text)
{
    ShowPasswordStrength(ScoredBytes(text));
}

void CPasswordStrengthMeter::ShowPasswordStrength(std::string_view cp1252Text)
{
    m_state.ShowPasswordStrength(cp1252Text);
    Changed();
}

void CPasswordStrengthMeter::ShowSettingsStrength(int length, unsigned flags)
{
    m_state.ShowSettingsStrength(length, flags);
    Changed();
}

void CPasswordStrengthMeter::Changed()
{
    setAccessibleDescription(Label());
    update();
}

QSize CPasswordStrengthMeter::sizeHint() const
{
    return { CStrengthMeterState::kFullWidth, fontMetrics().height() + 2 * kLabelTop };
}

QSize CPasswordStrengthMeter::minimumSizeHint() const
{
    return sizeHint();
}

void CPasswordStrengthMeter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect();

    QLinearGradient ground(area.topLeft(), area.bottomLeft());
    ground.setColorAt(0, QColor(0xc8, 0xc8, 0xc8));
    ground.setColorAt(1, Qt::white);
    painter.fillRect(area, ground);

    // The colours belong to the scale, not to the bar: a weak password shows only
    // red, a strong one the whole way to green.
    QLinearGradient scale(0, 0, CStrengthMeterState::kFullWidth, 0);
    scale.setColorAt(0, QColor(0xd9, 0x30, 0x25));
    scale.setColorAt(0.5, QColor(0xf2, 0xc0, 0x2c));
    scale.setColorAt(1, QColor(0x2e, 0xa0, 0x43));
    painter.fillRect(QRect(0, 0, std::min(BarWidth(), area.width()), area.height()), scale);

    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(area.adjusted(0, 0, -1, -1));

    painter.setPen(Qt::black); // on both grounds, whatever the colour scheme
    painter.drawText(area.adjusted(kLabelLeft, kLabelTop, 0, 0), Qt::AlignLeft | Qt::AlignTop, Label());
}
