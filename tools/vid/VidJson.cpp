#include "VidJson.h"

#include "model/Cp1252.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace {

void AppendText(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    out += '"';
}

// A JSON array of escaped texts separated by commas, with no spaces.
void AppendTexts(std::string& out, const std::vector<std::string>& texts)
{
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i)
            out += ',';
        AppendText(out, texts[i]);
    }
    out += ']';
}

// Characters up to U+00FF are the bytes of that value; others their Windows-1252 byte.
std::optional<std::string> BytesOf(const QString& text)
{
    // One byte per UTF-16 unit is the expected size.
    std::string bytes;
    bytes.reserve(std::size_t(text.size()));
    for (const QChar c : text) {
        if (c.unicode() <= 0xFF) {
            bytes.push_back(static_cast<char>(c.unicode()));
            continue;
        }
        // Other characters must map to exactly one Windows-1252 byte, otherwise the whole text is
        // refused.
        const std::optional<std::string> byte = ToCp1252(QString(c));
        if (!byte || byte->size() != 1)
            return std::nullopt;
        bytes += *byte;
    }
    return bytes;
}

// A missing or null key leaves out unchanged and succeeds; a string replaces out.
bool ReadText(const QJsonObject& object, const char* key, std::string& out, std::string& error)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString()) {
        error = std::string("\"") + key + "\" is not a text";
        return false;
    }
    std::optional<std::string> bytes = BytesOf(value.toString());
    if (!bytes) {
        error = std::string("\"") + key + "\" holds a character Windows-1252 cannot hold";
        return false;
    }
    out = std::move(*bytes);
    return true;
}

// Appends to out rather than replacing it; any entry that is not a string or not representable
// fails the whole key.
bool ReadTexts(const QJsonObject& object, const char* key, std::vector<std::string>& out, std::string& error)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray()) {
        error = std::string("\"") + key + "\" is not a list of texts";
        return false;
    }
    for (const QJsonValue entry : value.toArray()) {
        std::optional<std::string> bytes = entry.isString() ? BytesOf(entry.toString()) : std::nullopt;
        if (!bytes) {
            error = std::string("\"") + key + "\" holds something that is no Windows-1252 text";
            return false;
        }
        out.push_back(std::move(*bytes));
    }
    return true;
}

// Accepts only whole numbers from 0 to 65535: 3.5 casts to 3, and 3.0 differs from 3.5, so it is
// refused.
bool ReadNumber(const QJsonObject& object, const char* key, std::optional<uint32_t>& out, std::string& error)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    const double number = value.toDouble(-1);
    // The range checks come before the cast and the || stops at the first failure, so a negative
    // or huge value never reaches the conversion to uint32_t.
    if (!value.isDouble() || number < 0 || number > 65535 || number != double(uint32_t(number))) {
        error = std::string("\"") + key + "\" is not a number from 0 to 65535";
        return false;
    }
    out = uint32_t(number);
    return true;
}

} // namespace

namespace VidJson {

// Every key is always written in the same order; an absent mask becomes null and the attachment is
// always three texts.
std::string ItemToLine(const CVidItem& item)
{
    std::string line = R"({"kind":")";
    line += item.kind == VidItemKind::Type ? "type" : "record";
    line += R"(","icon":)" + std::to_string(item.icon);
    line += R"(,"mask":)" + (item.mask ? std::to_string(*item.mask) : std::string("null"));
    line += R"(,"texts":)";
    AppendTexts(line, item.texts);
    line += R"(,"labels":)";
    AppendTexts(line, item.labels);
    line += R"(,"group":)";
    AppendText(line, item.groupName);
    line += R"(,"attachment":)";
    AppendTexts(line, { item.attachmentName, item.attachmentKey, item.attachmentStem });
    line += R"(,"note":)";
    AppendText(line, item.note);
    line += '}';
    return line;
}

std::optional<CVidItem> LineToItem(std::string_view line, std::string& error)
{
    // An array, a scalar or unparsable text all fail here; the message is Qt's parse error when
    // there is one.
    QJsonParseError parseError;
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray(line.data(), qsizetype(line.size())), &parseError);
    if (!document.isObject()) {
        error = parseError.error != QJsonParseError::NoError ? parseError.errorString().toStdString()
                                                            : std::string("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    CVidItem item;
    // A missing or non-string kind yields an empty string and is refused below.
    const QString kind = object.value(QLatin1String("kind")).toString();
    if (kind != QLatin1String("type") && kind != QLatin1String("record")) {
        error = "\"kind\" must be \"type\" or \"record\"";
        return std::nullopt;
    }
    item.kind = kind == QLatin1String("type") ? VidItemKind::Type : VidItemKind::Record;
    std::optional<uint32_t> icon;
    std::optional<uint32_t> mask;
    std::vector<std::string> attachment;
    // The chain stops at the first failing key, leaving that key's message in error.
    if (!ReadNumber(object, "icon", icon, error) || !ReadNumber(object, "mask", mask, error)
        || !ReadTexts(object, "texts", item.texts, error) || !ReadTexts(object, "labels", item.labels, error)
        || !ReadText(object, "group", item.groupName, error)
        || !ReadTexts(object, "attachment", attachment, error) || !ReadText(object, "note", item.note, error))
        return std::nullopt;
    // Fewer than three attachment texts are allowed; resize pads them with empty strings.
    if (attachment.size() > 3) {
        error = "\"attachment\" has more than three texts";
        return std::nullopt;
    }
    attachment.resize(3);
    item.attachmentName = std::move(attachment[0]);
    item.attachmentKey = std::move(attachment[1]);
    item.attachmentStem = std::move(attachment[2]);
    // A missing icon takes kDefaultVidIcon; the mask fits uint16_t because ReadNumber capped it at
    // 65535.
    item.icon = icon.value_or(CVidItem::kDefaultVidIcon);
    if (mask)
        item.mask = uint16_t(*mask);
    return item;
}

} // namespace VidJson
