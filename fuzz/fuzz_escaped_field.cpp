// The escaped text form: the field reader walks any text to its end, and any
// value written by EscapeText reads back as itself (line breaks as CR LF), or
// as its beginning when it was too long for the form.
#include "FuzzSupport.h"
#include "exchange/TextFields.h"

#include <string>

namespace {

// The value as the reader gives it back: every line break, and the vertical
// tab that stands for one, as CR LF.
std::string AsRead(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n' || c == '\v') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

void WalkLines(std::string_view text)
{
    std::size_t pos = 0;
    std::size_t steps = 0;
    while (pos < text.size()) {
        const FieldRead field = ReadField(text, pos);
        FUZZ_CHECK(field.next <= text.size());
        FUZZ_CHECK(field.value.size() <= 2 * (text.size() - pos));
        FUZZ_CHECK(field.next > pos || field.lineEnded);
        FUZZ_CHECK(!field.lineEnded || AtLineEnd(text, field.next));
        pos = field.lineEnded ? SkipLineBreaks(text, SkipToNextLine(text, field.next)) : field.next;
        FUZZ_CHECK(++steps <= text.size() + 1);
    }
}

void RoundTrip(std::string_view value)
{
    const std::string escaped = EscapeText(value);
    FUZZ_CHECK(escaped.size() <= kMaxExchangeText);
    const FieldRead read = ReadField(escaped, 0);
    FUZZ_CHECK(read.lineEnded && read.next == escaped.size());
    const std::string expected = AsRead(value);
    FUZZ_CHECK(expected.starts_with(read.value));
    // Uncut, the escaped form takes one byte per byte, two per double quote,
    // one per line break and two for the enclosing quotes.
    std::size_t uncut = 0;
    bool quoted = !value.empty() && (value.front() == ' ' || value.front() == '\t');
    for (std::size_t i = 0; i < value.size(); ++i) {
        quoted = quoted || value[i] == ',' || value[i] == '"';
        uncut += value[i] == '"' ? 2 : 1;
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
            ++i;
    }
    uncut += quoted ? 2 : 0;
    if (uncut <= kMaxExchangeText)
        FUZZ_CHECK(read.value == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text = AsText(data, size);
    WalkLines(text);
    RoundTrip(text);
    return 0;
}
