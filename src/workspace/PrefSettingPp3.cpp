/*
 * Shows the list font and row colour the main view uses and lets the user change them through the
 * target's choosers. The page keeps no copy of either value. ShowFont and ShowColour read the
 * value back from the target, both at construction and after a chooser returns true, and only then
 * is Changed emitted.
 */
#include "workspace/PrefSettingPp3.h"

#include "resources/Strings.h"
#include "ui_PrefSettingPp3.h"
#include "workspace/OptionsTarget.h"

#include <QPainter>
#include <QPixmap>

CPrefSettingPp3::CPrefSettingPp3(COptionsTarget& target, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::CPrefSettingPp3>())
    , m_target(target)
{
    m_ui->setupUi(this);
    m_ui->fontLabel->setText(LoadString(StringId::ListFontLabel));
    m_ui->colourLabel->setText(LoadString(StringId::RowColourLabel));
    m_ui->fontButton->setText(LoadString(StringId::ChooseStyleButton));
    m_ui->colourButton->setText(LoadString(StringId::ChooseStyleButton));
    ShowFont();
    ShowColour();

    connect(m_ui->fontButton, &QPushButton::clicked, this, [this] {
        // A false return leaves the shown text as it is and does not enable the sheet's Apply
        // button.
        if (!m_target.ChooseListFont(this))
            return;
        ShowFont();
        emit Changed();
    });
    connect(m_ui->colourButton, &QPushButton::clicked, this, [this] {
        if (!m_target.ChooseRowColour(this))
            return;
        ShowColour();
        emit Changed();
    });
}

CPrefSettingPp3::~CPrefSettingPp3() = default;

QLabel* CPrefSettingPp3::FontText() const
{
    return m_ui->fontText;
}

QLabel* CPrefSettingPp3::ColourSwatch() const
{
    return m_ui->colourSwatch;
}

QPushButton* CPrefSettingPp3::FontButton() const
{
    return m_ui->fontButton;
}

QPushButton* CPrefSettingPp3::ColourButton() const
{
    return m_ui->colourButton;
}

void CPrefSettingPp3::ShowFont()
{
    const QFont font = m_target.ListFont();
    // The family and the point size fill the string's two placeholders in order. A font sized in
    // pixels reports a point size of -1.
    m_ui->fontText->setText(LoadString(StringId::FontDescription).arg(font.family()).arg(font.pointSize()));
}

void CPrefSettingPp3::ShowColour()
{
    // As tall as the button beside it, so the two rows line up. The white
    // frame keeps a dark colour apart from the page, the thin outline a pale one.
    const int height = m_ui->colourButton->sizeHint().height();
    // The swatch is three times as wide as it is tall; for example, a button height of 24 gives 72
    // by 24.
    const QRect outer(0, 0, 3 * height, height);
    const qreal ratio = devicePixelRatioF();
    // The pixmap is allocated in device pixels and tagged with the ratio, so at ratio 2 it holds
    // 144 by 48 pixels but lays out as 72 by 24.
    QPixmap swatch(outer.size() * ratio);
    swatch.setDevicePixelRatio(ratio);
    // This fill survives only as the one-pixel border that the later fills leave uncovered.
    swatch.fill(palette().color(QPalette::Mid));
    QPainter painter(&swatch);
    painter.fillRect(outer.adjusted(1, 1, -1, -1), Qt::white);
    // An inset of 4 is the 1-pixel outline plus the 3-pixel white frame, so a 72 by 24 swatch has
    // a 64 by 16 colour area.
    const int inset = 1 + kSwatchFrame;
    painter.fillRect(outer.adjusted(inset, inset, -inset, -inset), m_target.RowColour());
    painter.end();
    m_ui->colourSwatch->setPixmap(swatch);
}
