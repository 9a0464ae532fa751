/*
 * Provides the text layer every exchange format shares: detecting a format from a file's first
 * bytes, and a comma-separated value encoding. Detection compares the start of the text with fixed
 * header lines and then tests the byte classes. EscapeText writes a value so that ReadField reads
 * it back; a line break inside a value becomes a vertical tab, so an escaped value never spans
 * lines. A reader calls ReadField and continues at next until lineEnded is set, then moves on with
 * SkipToNextLine or SkipLineBreaks.
 */
#include "exchange/TextFields.h"

#include <algorithm>
#include <array>

namespace {

constexpr char kQuote = '"';
constexpr char kVerticalTab = '\x0B';
constexpr std::string_view kVidPrefix = "Tessarin vID File";

struct KnownHeader
{
    std::string_view prefix;
    ExchangeFormat format;
};

// Tested in this order after the vID headers.
constexpr std::array<KnownHeader, 5> kOtherHeaders { {
    { "Tessarin Export File", ExchangeFormat::CsvExport },
    { "CryptInfo Export", ExchangeFormat::CryptInfo },
    { "#Yaps Data", ExchangeFormat::Yaps },
    { "Mobile AM Export:", ExchangeFormat::MobileAm },
    { "Username, Password, Confirm Password, Full Name, Description, Email, Phone, Group-Permission, "
      "Type-Permission, Record-Permission, Data-Permission",
      ExchangeFormat::UserList },
} };

struct VidVersion
{
    std::string_view header;
    ExchangeFormat format;
};

// Exact first lines. Text that starts with the vID prefix but has any other first line becomes
// FutureVid.
constexpr std::array<VidVersion, 4> kVidVersions { {
    { "Tessarin vID File -v1.0", ExchangeFormat::Vid1 },
    { "Tessarin vID File -v2.0", ExchangeFormat::Vid2 },
    { "Tessarin vID File -v3.0", ExchangeFormat::Vid3 },
    { "Tessarin vID File -v4.0", ExchangeFormat::Vid4 },
} };

bool IsTextByte(unsigned char c)
{
    // Accepts 9 to 13, byte 29, and every byte from 32 up, including every high Windows-1252 byte.
    // Zero and the other control bytes make the text NotText.
    return (c >= 9 && c <= 13) || c == 29 || c >= 32;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// The first line without its trailing blanks and tabs.
std::string_view FirstLine(std::string_view text)
{
    // find_first_of gives npos when there is no line break, and min with the size then keeps the
    // whole text.
    std::string_view line = text.substr(0, std::min(text.find_first_of("\r\n"), text.size()));
    while (!line.empty() && IsBlank(line.back()))
        line.remove_suffix(1);
    return line;
}

ExchangeFormat DetectVidVersion(std::string_view text)
{
    // Trailing blanks are dropped, so a header followed by spaces still matches. Any other
    // difference, such as a leading space or an unknown version, gives FutureVid.
    const std::string_view line = FirstLine(text);
    for (const VidVersion& version : kVidVersions) {
        if (line == version.header)
            return version.format;
    }
    return ExchangeFormat::FutureVid;
}

bool NeedsQuotes(std::string_view text)
{
    // Leading blanks need quotes because ReadField skips blanks before a value. Trailing ones need
    // none, since an unquoted value keeps them up to the comma.
    return text.find_first_of(",\"") != std::string_view::npos || (!text.empty() && IsBlank(text.front()));
}

} // namespace

ExchangeFormat DetectFormat(std::string_view firstBytes)
{
    // substr clamps to the text's size, so shorter input is read whole.
    const std::string_view text = firstBytes.substr(0, kDetectBytes);
    // A known header decides before the bytes after it are looked at: values
    // of these files may hold any byte but zero (the escaped text form keeps
    // control bytes as they are), and a file we wrote must be one we read.
    if (text.starts_with(kVidPrefix))
        return DetectVidVersion(text);
    for (const KnownHeader& header : kOtherHeaders) {
        if (text.starts_with(header.prefix))
            return header.format;
    }
    // Only the first kDetectBytes bytes are tested, so a zero byte further into the file still
    // gives PlainText.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return IsTextByte(static_cast<unsigned char>(c)); }))
        return ExchangeFormat::NotText;
    return ExchangeFormat::PlainText;
}

std::string_view VidHeader(ExchangeFormat format)
{
    for (const VidVersion& version : kVidVersions) {
        if (version.format == format)
            return version.header;
    }
    // Empty for FutureVid and for every format that is not vID.
    return {};
}

std::string EscapeText(std::string_view text)
{
    const bool quoted = NeedsQuotes(text);
    // The budget counts only the bytes between the quotes, so both quotes always fit: at most 4093
    // inside plus 2 quotes is 4095.
    const std::size_t budget = kMaxExchangeText - (quoted ? 2 : 0);
    std::string out;
    out.reserve(std::min(text.size() + 2, kMaxExchangeText));
    if (quoted)
        out.push_back(kQuote);
    const std::size_t start = out.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const std::size_t width = c == kQuote ? 2 : 1;
        // A doubled quote that would not fit ends the copy instead of being split, so the result
        // never ends in a lone inner quote. Example: with a budget of 4093 and 4092 used, a quote
        // (width 2) stops the copy.
        if (out.size() - start + width > budget)
            break;
        if (c == kQuote) {
            out += "\"\"";
        } else if (IsLineBreak(c)) {
            // CR LF, a lone CR and a lone LF are all one line break.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out.push_back(kVerticalTab);
        } else {
            out.push_back(c);
        }
    }
    if (quoted)
        out.push_back(kQuote);
    return out;
}

FieldRead ReadField(std::string_view text, std::size_t pos)
{
    FieldRead field;
    pos = std::min(pos, text.size());
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    bool inQuotes = pos < text.size() && text[pos] == kQuote;
    // quoted records whether the value opened with a quote, and inQuotes toggles at each single
    // quote. Text after a closing quote is still appended up to the next comma. Example: "a"b,c
    // reads ab and stops at the comma. In a value not opened by a quote, quote bytes are ordinary
    // characters.
    const bool quoted = inQuotes;
    if (quoted)
        ++pos;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (quoted && c == kQuote) {
            if (inQuotes && pos + 1 < text.size() && text[pos + 1] == kQuote) {
                field.value.push_back(kQuote);
                ++pos;
            } else {
                inQuotes = !inQuotes;
            }
            continue;
        }
        if (!inQuotes && (c == ',' || IsLineBreak(c)))
            break;
        // Applies both inside and outside quotes, undoing EscapeText's line-break mapping.
        if (c == kVerticalTab)
            field.value += "\r\n";
        else
            field.value.push_back(c);
    }
    // Only a comma continues the line. A line break, or the end of the text (which includes a
    // quote never closed), sets lineEnded and leaves next at that point.
    if (pos < text.size() && text[pos] == ',') {
        ++pos;
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
    } else {
        field.lineEnded = true;
    }
    field.next = pos;
    return field;
}

bool AtLineEnd(std::string_view text, std::size_t pos)
{
    return pos >= text.size() || IsLineBreak(text[pos]);
}

std::size_t SkipToNextLine(std::string_view text, std::size_t pos)
{
    // min keeps find_first_of's start within the text.
    const std::size_t lineBreak = text.find_first_of("\r\n", std::min(pos, text.size()));
    if (lineBreak == std::string_view::npos)
        return text.size();
    if (text[lineBreak] == '\r' && lineBreak + 1 < text.size() && text[lineBreak + 1] == '\n')
        return lineBreak + 2;
    return lineBreak + 1;
}

std::size_t SkipLineBreaks(std::string_view text, std::size_t pos)
{
    pos = std::min(pos, text.size());
    while (pos < text.size() && IsLineBreak(text[pos]))
        ++pos;
    return pos;
}
