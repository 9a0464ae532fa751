/*
 * Reads and writes the line-based vID exchange text. CVidWriter builds the whole file in memory:
 * the header and protection line at construction, then one line per WriteItem, with every text
 * either escaped or, under a password, encrypted to hexadecimal digits. CVidReader checks the
 * header and protection line once at construction, then Next parses one line per call from a
 * moving position, tolerating short or malformed lines by keeping what was found. Reading and
 * writing share the header and protection helpers, so a password is checked the same way by
 * CheckVidPassword and by the reader.
 */
#include "exchange/VidFile.h"

#include "exchange/HexCipher.h"

#include <algorithm>
#include <charconv>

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
    // Only the start of line 2 is looked at, whatever stands there.
    const std::string_view line = fileText.substr(SkipToNextLine(fileText, 0), 2 + kMaxCheckDigits);
    const FieldRead flag = ReadField(line, 0);
    ProtectionLine protection;
    // Only the first byte of the flag decides, so any flag starting with 'T' marks a protected
    // file; anything else, even an empty line, means none.
    protection.isProtected = !flag.value.empty() && flag.value.front() == 'T';
    // A flag alone on its line leaves digits empty, which no password can match.
    if (protection.isProtected && !flag.lineEnded)
        protection.digits = ReadField(line, flag.next).value;
    return protection;
}

bool PasswordFits(const ProtectionLine& protection, std::string_view password)
{
    const CBlowfish cipher(password);
    // The password fits only when the digits decrypt back to the exact check text.
    return DecryptHexText(cipher, protection.digits) == kVidCheckText;
}

// The check text fills five blocks exactly and goes without the terminating
// zero the other texts carry: 80 digits, which other clients expect.
std::string EncryptCheckText(const CBlowfish& cipher)
{
    // A partial last block would be padded by the cipher and change the digit count; the 40-byte
    // check text gives 80 digits.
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
        // Digits stop at the first non-digit and the value is clamped to 65535 at each step, so
        // "12a" gives 12 and "70000" gives 65535; the product never exceeds a uint32.
        number = std::min<uint32_t>(kMaxNumber, number * 10 + static_cast<uint32_t>(c - '0'));
    }
    return number;
}

std::size_t TypeTextCount(ExchangeFormat version)
{
    // A type line's texts are its name and labels: six labels in versions 1.0 and 2.0, ten later.
    return version == ExchangeFormat::Vid1 || version == ExchangeFormat::Vid2 ? 7 : 11;
}

std::size_t RecordTextCount(ExchangeFormat version)
{
    return version == ExchangeFormat::Vid1 || version == ExchangeFormat::Vid2 ? 6 : kVidFields;
}

std::size_t RecordLabelCount(ExchangeFormat version)
{
    // Version 1.0 records never reach the label read, so its count here is not used.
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
    // Texts beyond ten are dropped and missing ones padded empty: three texts and note "n" give
    // ten entries, four to ten empty, then "n".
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
    // Every text ends with a comma; WriteRecord later replaces the last one.
    if (m_cipher)
        AppendHexText(m_text, *m_cipher, text);
    else
        AppendEscapedText(m_text, text);
    m_text += ',';
}

void CVidWriter::WriteNumber(uint32_t number)
{
    char digits[16];
    // Sixteen chars hold any uint32, which needs at most ten digits.
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    m_text.append(digits, end);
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
        // Eleven texts: the name and ten labels, missing ones written empty.
        WriteTexts(item.texts, 1 + kVidFields);
        WriteNumber(mask);
        m_text += "\r\n"; // the type line keeps its trailing ","
        return;
    }
    CVidRecordLine line;
    line.icon = item.icon;
    line.mask = mask;
    // Texts and labels beyond ten are not written.
    for (std::size_t i = 0; i < kVidFields; ++i) {
        if (i < item.texts.size())
            line.fields[i] = item.texts[i];
        if (i < item.labels.size())
            line.labels[i] = item.labels[i];
    }
    line.groupName = item.groupName;
    line.note = item.note;
    line.attachmentName = item.attachmentName;
    line.attachmentKey = item.attachmentKey;
    line.attachmentStem = item.attachmentStem;
    WriteRecord(line);
}

void CVidWriter::WriteRecord(const CVidRecordLine& line)
{
    m_text += "F,";
    WriteNumber(line.icon);
    for (const std::string_view field : line.fields)
        WriteText(field);
    if (m_version == ExchangeFormat::Vid4) {
        WriteText(line.attachmentName);
        WriteText(line.attachmentKey);
        WriteText(line.attachmentStem);
    }
    WriteNumber(line.mask);
    for (const std::string_view label : line.labels)
        WriteText(label);
    WriteText(line.groupName);
    WriteText(line.note);
    // Overwrites the comma WriteText left after the note with the line break's first byte.
    m_text.back() = '\r'; // no "," after the note
    m_text += '\n';
}

// ---- reading ----

CVidReader::CVidReader(std::string_view text, ExchangeFormat format, std::string_view password)
    : m_text(text)
    , m_version(format)
{
    // A future header is reported before the general check, which would otherwise call it NotVid.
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
    // Both the header and the protection line are skipped before the first item.
    m_pos = SkipToNextLine(text, SkipToNextLine(text, 0));
    if (!protection.isProtected)
        return;
    // Without a fitting password no cipher is set and the status blocks every Next.
    if (password.empty())
        m_status = VidOpenStatus::PasswordNeeded;
    else if (!PasswordFits(protection, password))
        m_status = VidOpenStatus::WrongPassword;
    else
        m_cipher.emplace(password);
}

CVidReader::Value CVidReader::ReadText(std::string& text)
{
    Value value;
    if (m_cipher) {
        value.lineEnded = ReadFieldInto(m_text, m_pos, m_raw);
        DecryptHexTextInto(*m_cipher, m_raw, text);
        // The flags describe the hex digits as they stand in the file, not the decrypted text.
        value.digitsOnly = AllDigits(m_raw);
        value.rawEmpty = m_raw.empty();
    } else {
        value.lineEnded = ReadFieldInto(m_text, m_pos, text);
        value.digitsOnly = AllDigits(text);
        value.rawEmpty = text.empty();
    }
    return value;
}

CVidReader::Value CVidReader::ReadNumber(uint32_t& number)
{
    Value value;
    // Numbers are never encrypted, so they are read raw even in a protected file.
    value.lineEnded = ReadFieldInto(m_text, m_pos, m_raw);
    value.digitsOnly = AllDigits(m_raw);
    number = ParseNumber(m_raw);
    return value;
}

bool CVidReader::ReadTexts(std::size_t count, std::vector<std::string>& out, std::vector<Value>* meta)
{
    // The strings of the previous item are reused: their storage stays.
    std::size_t read = 0;
    bool more = true;
    while (read < count && more) {
        // Grows out only when the previous item had fewer strings; existing ones are overwritten
        // in place.
        if (read == out.size())
            out.emplace_back();
        const Value value = ReadText(out[read++]);
        if (meta)
            meta->push_back(value);
        more = !value.lineEnded;
    }
    // Drops leftover strings from a longer previous item; the result is true only when the line
    // goes on after count texts.
    out.resize(read);
    return more;
}

void CVidReader::ApplyShortTypeLine(CVidItem& item, const std::vector<Value>& meta)
{
    // "T,31,Unfiled,0," reads as a name, "0" and the empty value after the
    // trailing comma. A real type line always goes on to its mask word.
    const bool shortForm = (meta.size() == 2 && meta[1].digitsOnly)
        || (meta.size() == 3 && meta[1].digitsOnly && meta[2].rawEmpty);
    if (!shortForm)
        return;
    // The mask comes from the second text, which is then removed, leaving only the name.
    item.mask = static_cast<uint16_t>(ParseNumber(item.texts[1]));
    item.texts.resize(1);
}

void CVidReader::ReadRecordTail(CVidItem& item)
{
    if (!ReadTexts(RecordLabelCount(m_version), item.labels))
        return;
    // The note is read only when the group name did not end the line.
    if (!ReadText(item.groupName).lineEnded)
        ReadText(item.note);
}

// Empties the item but keeps the storage of its strings for the next line.
void CVidReader::ClearItem(CVidItem& item)
{
    item.kind = VidItemKind::Record;
    // The icon is reset to 0, not the default 31, so a line ending after its flag reports icon 0.
    item.icon = 0;
    item.mask.reset();
    item.texts.clear();
    item.labels.clear();
    item.groupName.clear();
    item.attachmentName.clear();
    item.attachmentKey.clear();
    item.attachmentStem.clear();
    item.note.clear();
}

bool CVidReader::Next(CVidItem& item)
{
    // The texts' strings are kept (cleared) so that reading refills them.
    std::vector<std::string> texts = std::move(item.texts);
    std::vector<std::string> labels = std::move(item.labels);
    ClearItem(item);
    item.texts = std::move(texts);
    item.labels = std::move(labels);
    // Line breaks between items are skipped, so blank lines give no items; a reader that failed to
    // open always returns false here.
    if (m_status != VidOpenStatus::Ok || (m_pos = SkipLineBreaks(m_text, m_pos)) >= m_text.size()) {
        item.texts.clear();
        item.labels.clear();
        return false;
    }

    const bool flagEnded = ReadFieldInto(m_text, m_pos, m_raw);
    // Any flag starting with 'T' is a type line; every other line, even one with an empty flag, is
    // a record.
    item.kind = !m_raw.empty() && m_raw.front() == 'T' ? VidItemKind::Type : VidItemKind::Record;
    bool lineEnded = flagEnded || ReadNumber(item.icon).lineEnded;
    if (lineEnded) {
        item.texts.clear();
        item.labels.clear();
    } else if (item.kind == VidItemKind::Type) {
        item.labels.clear();
        ReadTypeBody(item);
    } else {
        ReadRecordBody(item);
    }
    // Moves to the next line whatever fields remain, so extra values on a line are ignored.
    m_pos = SkipToNextLine(m_text, m_pos);
    return true;
}

void CVidReader::ReadTypeBody(CVidItem& item)
{
    m_meta.clear();
    // A type line that ends early has no mask word, except in the short form accepted for 3.0 and
    // 4.0.
    if (!ReadTexts(TypeTextCount(m_version), item.texts, &m_meta)) {
        if (m_version == ExchangeFormat::Vid3 || m_version == ExchangeFormat::Vid4)
            ApplyShortTypeLine(item, m_meta);
        return;
    }
    // Version 1.0 type lines carry no mask word.
    if (m_version == ExchangeFormat::Vid1)
        return;
    uint32_t mask = 0;
    ReadNumber(mask);
    item.mask = static_cast<uint16_t>(mask);
}

void CVidReader::ReadRecordBody(CVidItem& item)
{
    const bool more = ReadTexts(RecordTextCount(m_version), item.texts);
    // Version 1.0 records have no labels at all, so stale labels from the previous item are
    // dropped.
    if (!more || m_version == ExchangeFormat::Vid1)
        item.labels.clear();
    if (!more)
        return;
    if (m_version == ExchangeFormat::Vid4) {
        // A line ending inside the attachment triple keeps what was read of it and has no mask or
        // labels.
        if (ReadText(item.attachmentName).lineEnded || ReadText(item.attachmentKey).lineEnded
            || ReadText(item.attachmentStem).lineEnded) {
            item.labels.clear();
            return;
        }
    }
    if (m_version == ExchangeFormat::Vid1) {
        // In version 1.0 the note follows the fields directly.
        ReadText(item.note);
        return;
    }
    uint32_t mask = 0;
    const Value maskValue = ReadNumber(mask);
    item.mask = static_cast<uint16_t>(mask);
    if (maskValue.lineEnded)
        item.labels.clear();
    else
        ReadRecordTail(item);
}
