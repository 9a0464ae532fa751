#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text primitives shared by every exchange format: telling formats apart by
// their first bytes, and the comma-separated line of values with its escaped text
// form. Everything works on Windows-1252 bytes as they stand in the file; nothing
// is converted.

// What the first bytes of a file say it is. The numbers are shared with the
// other clients of the safe and never change.
enum class ExchangeFormat
{
    CsvExport = 1, // "Tessarin Export File"
    Vid1 = 2,
    Vid2 = 3,
    Vid3 = 4,
    Vid4 = 5,
    FutureVid = 6, // a vID header naming a version this program does not know
    CryptInfo = 7,
    Yaps = 9,
    MobileAm = 10,
    UserList = 11, // the user-list header, not records
    PlainText = 13, // any other text: plain CSV
    NotText = 14,
};

// Only this many leading bytes take part in the detection.
constexpr std::size_t kDetectBytes = 512;

// Looks at no more than the first kDetectBytes bytes. The known headers are
// tested first, in the order of the table above, whatever bytes follow them;
// without one, a byte outside 9-13, 29 and 32-255 gives NotText, else PlainText.
ExchangeFormat DetectFormat(std::string_view firstBytes);

// The vID header line of a version ("Tessarin vID File -v3.0"); empty for any
// format that is no vID of versions 1.0 to 4.0.
std::string_view VidHeader(ExchangeFormat format);

// Longest text value a file holds, in either text form.
constexpr std::size_t kMaxExchangeText = 4095;

// The escaped text form of a value: enclosed in double quotes when it holds a
// comma or a double quote or begins with a blank or tab (a reader skips those
// before a value), inner double quotes doubled, every line break (CR LF, a lone
// CR or a lone LF) one vertical tab, which the reader turns back into CR LF. The
// result never exceeds kMaxExchangeText bytes: the text is shortened, never the
// escaped form, so a quoted value always keeps its closing quote.
std::string EscapeText(std::string_view text);

// One value read from a line.
struct FieldRead
{
    std::string value;
    // Where reading goes on: after the value's "," and the blanks and tabs that
    // follow it, or at the CR or LF (or end of text) that ended the value.
    std::size_t next = 0;
    // The value ended at a CR, an LF or the end of the text: the line holds no more values.
    bool lineEnded = false;
};

// Reads the value at pos: leading blanks and tabs skipped; a value that begins
// with a double quote is quoted, inside which two double quotes stand for one and
// ",", CR and LF do not end the value; a vertical tab becomes CR LF; the value
// ends at ",", CR, LF or the end of the text. A pos past the end reads an empty
// value that ends the line.
FieldRead ReadField(std::string_view text, std::size_t pos);

// True at a CR, an LF or the end of the text.
bool AtLineEnd(std::string_view text, std::size_t pos);

// The position after the next line break (CR LF, CR or LF) at or after pos; the
// text's size when there is none.
std::size_t SkipToNextLine(std::string_view text, std::size_t pos);

// The first position at or after pos that is neither CR nor LF: empty lines are skipped.
std::size_t SkipLineBreaks(std::string_view text, std::size_t pos);
