/*
 * Escapes text for tooltips and menu entries so that Qt shows its characters literally.
 */
#include "workspace/ShownText.h"

QString PlainToolTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    // white-space:pre keeps runs of spaces and line breaks as typed.
    return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(text.toHtmlEscaped());
}

QString PlainMenuText(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}
