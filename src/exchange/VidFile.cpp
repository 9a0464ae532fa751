#include "exchange/VidFile.h"

#include "exchange/HexCipher.h"

#include <algorithm>

namespace {

constexpr std::size_t kVidFields = 10;
// The protection line's cipher text is 80 digits; no more than this is looked at.
constexpr std::size_t kMaxCheckDigits = 200;
constexpr uint32_t kMaxNumber = 0xFFFF;

bool IsVidVersion(ExchangeFormat format)
{
    return format == ExchangeFormat::Vid1 || format == ExchangeFormat::Vid2 || format == ExchangeFormat::Vid3
        || format == ExchangeFormat::Vid4;
}

// The version whose header line 1 is, if any. Only line 1 counts: what
// follows may hold any byte.
std::optional<ExchangeFormat> HeaderVersion(std::string_view fileText)
{
    std::string_view line = fileText.substr(0, std::min(fileText.find_first_of("\r\n"), fileText.size()));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    for (const ExchangeFormat version :
         { ExchangeFormat::Vid1, ExchangeFormat::Vid2, ExchangeFormat::Vid3, ExchangeFormat::Vid4 }) {
        if (line == VidHeader(version))
            return version;
    }
    return std::nullopt;
}

// Line 2's flag and, for a protected file, its cipher digits.
struct ProtectionLine
{
    bool isProtected = false;
    std::string digits;
};

ProtectionLine ReadProtectionLine(std::string_view fileText)
{
    const std::size_t line2 = SkipToNextLine(fileText, 0);
    const FieldRead flag = ReadField(fileText, line2);
    ProtectionLine protection;
    protection.isProtected = !flag.value.empty() && flag.value.front() == 'T';
    if (protection.isProtected && !flag.lineEnded) {
        const std::string_view rest = fileText.substr(flag.next, kMaxCheckDigits);
        protection.digits = ReadField(rest, 0).value;
    }
    return protection;
}

bool PasswordFits(const ProtectionLine& protection, std::string_view password)
{
    const CBlowfish cipher(password);
    return DecryptHexText(cipher, protection.digits) == kVidCheckText;
}

// The check text fills five blocks exactly and goes without the terminating
// zero the other texts carry: 80 digits, which other clients expect.
std::string EncryptCheckText(const CBlowfish& cipher)
{
    static_assert(kVidCheckText.size() % CBlowfish::kBlockSize == 0);
    std::string block(kVidCheckText);
    cipher.EncryptEcb(reinterpret_cast<unsigned char*>(block.data()), block.size());
    std::string digits;
    for (const char c : block) {
        const auto byte = static_cast<unsigned char>(c);
        digits.push_back("0123456789ABCDEF"[byte >> 4]);
        digits.push_back("0123456789ABCDEF"[byte & 0x0F]);
    }
    return digits;
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

uint32_t ParseNumber(std::string_view text)
{
    uint32_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        number = std::min<uint32_t>(kMaxNumber, number * 10 + static_cast<uint32_t>(c - '0'));
    }
    return number;
}

std::size_t TypeTextCount(ExchangeFormat version)
{
    return version == ExchangeFormat::Vid1 || version == ExchangeFormat::Vid2 ? 7 : 11;
}

std::size_t RecordTextCount(ExchangeFormat version)
{
    return version == ExchangeFormat::Vid1 || version == ExchangeFormat::Vid2 ? 6 : kVidFields;
}

std::size_t RecordLabelCount(ExchangeFormat version)
{
    return version == ExchangeFormat::Vid2 ? 6 : kVidFields;
}

} // namespace

bool VidHasPassword(std::string_view fileText)
{
    return ReadProtectionLine(fileText).isProtected;
}

VidPasswordCheck CheckVidPassword(std::string_view fileText, std::string_view password)
{
    if (!HeaderVersion(fileText))
        return VidPasswordCheck::NotVid;
    const ProtectionLine protection = ReadProtectionLine(fileText);
    if (!protection.isProtected)
        return VidPasswordCheck::Accepted;
    if (password.empty())
        return VidPasswordCheck::Refused;
    return PasswordFits(protection, password) ? VidPasswordCheck::Accepted : VidPasswordCheck::Refused;
}

std::vector<std::string> NormalisedRecordTexts(const CVidItem& item)
{
    std::vector<std::string> texts(item.texts.begin(),
                                   item.texts.begin() + static_cast<std::ptrdiff_t>(std::min(item.texts.size(), kVidFields)));
    texts.resize(kVidFields);
    if (!item.note.empty())
        texts.push_back(item.note);
    return texts;
}

// ---- writing ----

CVidWriter::CVidWriter(ExchangeFormat version, std::string_view password)
    : m_version(version == ExchangeFormat::Vid4 ? ExchangeFormat::Vid4 : ExchangeFormat::Vid3)
{
    m_text += VidHeader(m_version);
    m_text += "\r\n";
    if (password.empty()) {
        m_text += "F\r\n";
        return;
    }
    m_cipher.emplace(password);
    m_text += "T,";
    m_text += EncryptCheckText(*m_cipher);
    m_text += "\r\n";
}

void CVidWriter::WriteText(std::string_view text)
{
    m_text += m_cipher ? EncryptHexText(*m_cipher, text) : EscapeText(text);
    m_text += ',';
}

void CVidWriter::WriteNumber(uint32_t number)
{
    m_text += std::to_string(number);
    m_text += ',';
}

void CVidWriter::WriteTexts(const std::vector<std::string>& texts, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        WriteText(i < texts.size() ? std::string_view(texts[i]) : std::string_view());
}

void CVidWriter::WriteItem(const CVidItem& item)
{
    const uint16_t mask = item.mask.value_or(0);
    if (item.kind == VidItemKind::Type) {
        m_text += "T,";
        WriteNumber(item.icon);
        WriteTexts(item.texts, 1 + kVidFields);
        WriteNumber(mask);
        m_text += "\r\n"; // the type line keeps its trailing ","
        return;
    }
    m_text += "F,";
    WriteNumber(item.icon);
    WriteTexts(item.texts, kVidFields);
    if (m_version == ExchangeFormat::Vid4) {
        WriteText(item.attachmentName);
        WriteText(item.attachmentKey);
        WriteText(item.attachmentStem);
    }
    WriteNumber(mask);
    WriteTexts(item.labels, kVidFields);
    WriteText(item.groupName);
    WriteText(item.note);
    m_text.back() = '\r'; // no "," after the note
    m_text += '\n';
}

// ---- reading ----

CVidReader::CVidReader(std::string_view text, ExchangeFormat format, std::string_view password)
    : m_text(text)
    , m_version(format)
{
    if (format == ExchangeFormat::FutureVid) {
        m_status = VidOpenStatus::FutureVersion;
        return;
    }
    if (!IsVidVersion(format)) {
        m_status = VidOpenStatus::NotVid;
        return;
    }
    // A file chosen as vID without a header of its own starts with its items
    // and has no protection line.
    if (!HeaderVersion(text))
        return;
    const ProtectionLine protection = ReadProtectionLine(text);
    m_pos = SkipToNextLine(text, SkipToNextLine(text, 0));
    if (!protection.isProtected)
        return;
    if (password.empty())
        m_status = VidOpenStatus::PasswordNeeded;
    else if (!PasswordFits(protection, password))
        m_status = VidOpenStatus::WrongPassword;
    else
        m_cipher.emplace(password);
}

CVidReader::Value CVidReader::ReadText()
{
    FieldRead field = ReadField(m_text, m_pos);
    m_pos = field.next;
    Value value;
    value.lineEnded = field.lineEnded;
    value.digitsOnly = AllDigits(field.value);
    value.rawEmpty = field.value.empty();
    value.text = m_cipher ? DecryptHexText(*m_cipher, field.value) : std::move(field.value);
    return value;
}

CVidReader::Value CVidReader::ReadNumber(uint32_t& number)
{
    FieldRead field = ReadField(m_text, m_pos);
    m_pos = field.next;
    number = ParseNumber(field.value);
    Value value;
    value.lineEnded = field.lineEnded;
    value.digitsOnly = AllDigits(field.value);
    return value;
}

bool CVidReader::ReadTexts(std::size_t count, std::vector<std::string>& out, std::vector<Value>* meta)
{
    for (std::size_t i = 0; i < count; ++i) {
        Value value = ReadText();
        out.push_back(std::move(value.text));
        if (meta)
            meta->push_back(value);
        if (value.lineEnded)
            return false;
    }
    return true;
}

void CVidReader::ApplyShortTypeLine(CVidItem& item, const std::vector<Value>& meta)
{
    // "T,31,Unfiled,0," reads as a name, "0" and the empty value after the
    // trailing comma. A real type line always goes on to its mask word.
    const bool shortForm = (meta.size() == 2 && meta[1].digitsOnly)
        || (meta.size() == 3 && meta[1].digitsOnly && meta[2].rawEmpty);
    if (!shortForm)
        return;
    item.mask = static_cast<uint16_t>(ParseNumber(item.texts[1]));
    item.texts.resize(1);
}

void CVidReader::ReadRecordTail(CVidItem& item)
{
    if (!ReadTexts(RecordLabelCount(m_version), item.labels))
        return;
    Value group = ReadText();
    item.groupName = std::move(group.text);
    if (!group.lineEnded)
        item.note = ReadText().text;
}

bool CVidReader::Next(CVidItem& item)
{
    item = CVidItem();
    if (m_status != VidOpenStatus::Ok)
        return false;
    m_pos = SkipLineBreaks(m_text, m_pos);
    if (m_pos >= m_text.size())
        return false;

    const FieldRead flag = ReadField(m_text, m_pos);
    m_pos = flag.next;
    item.kind = !flag.value.empty() && flag.value.front() == 'T' ? VidItemKind::Type : VidItemKind::Record;
    item.icon = 0;
    if (!flag.lineEnded && !ReadNumber(item.icon).lineEnded) {
        if (item.kind == VidItemKind::Type)
            ReadTypeBody(item);
        else
            ReadRecordBody(item);
    }
    m_pos = SkipToNextLine(m_text, m_pos);
    return true;
}

void CVidReader::ReadTypeBody(CVidItem& item)
{
    std::vector<Value> meta;
    if (!ReadTexts(TypeTextCount(m_version), item.texts, &meta)) {
        if (m_version == ExchangeFormat::Vid3 || m_version == ExchangeFormat::Vid4)
            ApplyShortTypeLine(item, meta);
        return;
    }
    if (m_version == ExchangeFormat::Vid1)
        return;
    uint32_t mask = 0;
    ReadNumber(mask);
    item.mask = static_cast<uint16_t>(mask);
}

void CVidReader::ReadRecordBody(CVidItem& item)
{
    if (!ReadTexts(RecordTextCount(m_version), item.texts))
        return;
    if (m_version == ExchangeFormat::Vid4) {
        std::vector<std::string> triple;
        const bool more = ReadTexts(3, triple);
        triple.resize(3);
        item.attachmentName = std::move(triple[0]);
        item.attachmentKey = std::move(triple[1]);
        item.attachmentStem = std::move(triple[2]);
        if (!more)
            return;
    }
    if (m_version == ExchangeFormat::Vid1) {
        item.note = ReadText().text;
        return;
    }
    uint32_t mask = 0;
    const Value maskValue = ReadNumber(mask);
    item.mask = static_cast<uint16_t>(mask);
    if (!maskValue.lineEnded)
        ReadRecordTail(item);
}
