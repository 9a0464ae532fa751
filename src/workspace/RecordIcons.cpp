#include "workspace/RecordIcons.h"

#include "storage/CustomIcons.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// Outside any namespace: the resource initialiser must be called from there.
static void initWorkspaceResources()
{
    Q_INIT_RESOURCE(workspace);
}

namespace {

void ensureResources()
{
    static const bool done = [] {
        initWorkspaceResources();
        return true;
    }();
    (void)done;
}

// A greyed tool button must be plain to tell from an enabled one at a glance:
// its glyph is drawn grey and faint, where the style's own greying keeps much
// of the glyph's weight.
QPixmap disabledForm(const QPixmap& pixmap)
{
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 35 / 100);
        }
    }
    return QPixmap::fromImage(image);
}

// Drawn once per size from the vector image, so the icons need no image plug-in.
QIcon iconFromSvg(const QString& path, bool withDisabledForm = false)
{
    ensureResources();
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QIcon icon;
    for (int size : { 16, 20, 24, 32, 48, 64 }) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        icon.addPixmap(pixmap);
        if (withDisabledForm)
            icon.addPixmap(disabledForm(pixmap), QIcon::Disabled);
    }
    return icon;
}

} // namespace

QString CRecordIcons::BuiltInPath(int number)
{
    if (number < 0 || number >= kBuiltInCount)
        number = kDefaultNumber;
    return QStringLiteral(":/tessarin/icons/record-%1.svg").arg(number, 2, 10, QLatin1Char('0'));
}

QIcon CRecordIcons::BuiltIn(int number)
{
    static QHash<int, QIcon> cache;
    if (number < 0 || number >= kBuiltInCount)
        number = kDefaultNumber;
    auto found = cache.find(number);
    if (found == cache.end())
        found = cache.insert(number, iconFromSvg(BuiltInPath(number)));
    return *found;
}

QIcon CRecordIcons::Glyph(const char* name)
{
    static QHash<QString, QIcon> cache;
    const QString key = QString::fromLatin1(name);
    auto found = cache.find(key);
    if (found == cache.end())
        found = cache.insert(key, iconFromSvg(QStringLiteral(":/tessarin/icons/ui-%1.svg").arg(key), true));
    return *found;
}

void CRecordIcons::SetCustomIcons(const CCustomIconResList& icons)
{
    Clear();
    for (const CCustomIconRes& icon : icons.GetIcons())
        m_customBytes.emplace(icon.GetNumber(), icon.GetBytes()); // the first of a number wins
}

void CRecordIcons::Clear()
{
    m_customBytes.clear();
    m_cache.clear();
}

QIcon CRecordIcons::Icon(int number) const
{
    if (number >= 0 && number < kBuiltInCount)
        return BuiltIn(number);
    auto cached = m_cache.find(number);
    if (cached != m_cache.end())
        return cached->second;
    QIcon icon = Decode(number);
    m_cache.emplace(number, icon);
    return icon;
}

QIcon CRecordIcons::Decode(int number) const
{
    const auto bytes = m_customBytes.find(number);
    if (bytes == m_customBytes.end())
        return BuiltIn(kDefaultNumber);
    QPixmap pixmap;
    const auto* data = reinterpret_cast<const uchar*>(bytes->second.data());
    if (!pixmap.loadFromData(data, static_cast<uint>(bytes->second.size())) || pixmap.isNull())
        return BuiltIn(kDefaultNumber);
    return QIcon(pixmap);
}
