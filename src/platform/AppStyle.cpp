/*
 * Installs a Fusion-based proxy style that hides icons on dialog button boxes, and dims a widget's
 * window text towards its background. The proxy takes ownership of the Fusion instance it wraps;
 * when Fusion cannot be created, the application keeps its current style.
 */
#include "platform/AppStyle.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

class TessarinStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Mixes the colours channel by channel: a share of 0.6 takes 60% of a and 40% of b. Alpha is not
// carried over, so the result is always opaque.
QColor blend(const QColor& a, const QColor& b, double share)
{
    return QColor::fromRgbF(float(a.redF() * share + b.redF() * (1 - share)),
                            float(a.greenF() * share + b.greenF() * (1 - share)),
                            float(a.blueF() * share + b.blueF() * (1 - share)));
}

} // namespace

void ApplyApplicationStyle(QApplication& application)
{
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        application.setStyle(new TessarinStyle(fusion));
}

void MuteText(QWidget& widget)
{
    QPalette palette = widget.palette();
    const QColor text = palette.color(QPalette::WindowText);
    const QColor background = palette.color(QPalette::Window);
    palette.setColor(QPalette::WindowText, blend(text, background, 0.6));
    widget.setPalette(palette);
}
