#pragma once

#include "exchange/TextFields.h"
#include "security/Blowfish.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The vID exchange file: a header line, a protection line, then one line per
// type or record. Texts are Windows-1252 bytes throughout; in a file with a
// password every text is in the hexadecimal cipher form (HexCipher.h), else in
// the escaped text form (TextFields.h). Versions 1.0 to 4.0 are read, 3.0 and
// 4.0 written (4.0 carries each record's attachment).

// The text that line 2 of a protected file holds encrypted under the password.
constexpr std::string_view kVidCheckText = "Check text (k) 2001-02 of the vID format";
// Passwords of vID files take at most this many characters.
constexpr std::size_t kMaxVidPassword = 32;

enum class VidItemKind
{
    Type,
    Record,
};

// One line of a vID file as read, or as to be written.
struct CVidItem
{
    VidItemKind kind = VidItemKind::Record;
    // As read; values beyond 16 bits read as 65535.
    uint32_t icon = kDefaultVidIcon;
    // A type: its name, then its labels. A record: its fields.
    std::vector<std::string> texts;
    // Absent when the line ended before it.
    std::optional<uint16_t> mask;
    // A record's effective field labels.
    std::vector<std::string> labels;
    std::string groupName;
    // Version 4.0: the attachment's file name, key text and the stem of its
    // file in the folder's "Files"; all empty when the record has none.
    std::string attachmentName;
    std::string attachmentKey;
    std::string attachmentStem;
    std::string note;

    static constexpr uint32_t kDefaultVidIcon = 31;

    bool HasAttachment() const
    {
        return !attachmentName.empty() && !attachmentKey.empty() && !attachmentStem.empty();
    }
    friend bool operator==(const CVidItem&, const CVidItem&) = default;
};

// What the protection line says about a password (the numbers are those other
// clients use).
enum class VidPasswordCheck
{
    NotVid = -1, // line 1 is no vID header of versions 1.0 to 4.0
    Accepted = 0, // the file has no password, or the password is right
    Refused = 1, // the file has a password and none or another was given
};

// True when the file's protection line starts with "T".
bool VidHasPassword(std::string_view fileText);
// An empty password stands for none.
VidPasswordCheck CheckVidPassword(std::string_view fileText, std::string_view password);

// The texts of a record item in the order the import builds records from:
// fields 1 to 10 (missing ones empty) and then the note when there is one.
std::vector<std::string> NormalisedRecordTexts(const CVidItem& item);

// Builds the text of a vID file of version 3.0 or 4.0 line by line: the header
// at construction, then WriteItem for each type and record in file order.
class CVidWriter
{
public:
    // An empty password writes a file without one; a longer password than
    // kMaxVidPassword is the caller's to refuse.
    CVidWriter(ExchangeFormat version, std::string_view password);

    // A type line: icon, name (texts[0]), ten labels (texts[1..10]), mask word.
    // A record line: icon, ten fields, for 4.0 the attachment triple, mask word,
    // ten labels, group name, note. Missing texts and labels are written empty,
    // a missing mask word as 0.
    void WriteItem(const CVidItem& item);

    ExchangeFormat Version() const { return m_version; }
    const std::string& Text() const { return m_text; }
    std::string TakeText() { return std::move(m_text); }
    void Reserve(std::size_t bytes) { m_text.reserve(bytes); }

private:
    void WriteText(std::string_view text);
    void WriteNumber(uint32_t number);
    void WriteTexts(const std::vector<std::string>& texts, std::size_t count);

    ExchangeFormat m_version;
    std::optional<CBlowfish> m_cipher;
    std::string m_text;
};

// Whether a reader could start on a file.
enum class VidOpenStatus
{
    Ok,
    NotVid, // the format given is no vID version this program reads
    FutureVersion, // a vID header of a version this program does not know
    PasswordNeeded, // the file has a password and none was given
    WrongPassword,
};

// Reads the items of a vID file one by one. Whatever the bytes, it never reads
// outside the text and always comes to the end: a malformed line gives what was
// found on it and reading goes on with the next line. A protected file is
// decoded only after the password was checked against the protection line.
class CVidReader
{
public:
    // text: the whole file; it must outlive the reader. format: the detected or
    // chosen version (Vid1 to Vid4). An empty password stands for none.
    CVidReader(std::string_view text, ExchangeFormat format, std::string_view password = {});

    VidOpenStatus Status() const { return m_status; }
    bool IsProtected() const { return m_cipher.has_value(); }
    ExchangeFormat Version() const { return m_version; }

    // The next item into item (cleared first); false at the end of the text and
    // when the file could not be opened.
    bool Next(CVidItem& item);

private:
    struct Value
    {
        std::string text;
        bool lineEnded = false;
        bool digitsOnly = false; // the value as it stands in the file is a decimal number
        bool rawEmpty = false; // nothing stood in the file for the value
    };

    Value ReadText();
    Value ReadNumber(uint32_t& number);
    // Reads up to count texts into out (and what each looked like in the file
    // into meta); false when the line ended.
    bool ReadTexts(std::size_t count, std::vector<std::string>& out, std::vector<Value>* meta = nullptr);
    void ReadTypeBody(CVidItem& item);
    void ReadRecordBody(CVidItem& item);
    void ReadRecordTail(CVidItem& item);
    // Other clients write a type missing from their safe as "T,31,Unfiled,0,":
    // one text, then the mask word.
    static void ApplyShortTypeLine(CVidItem& item, const std::vector<Value>& meta);

    std::string_view m_text;
    std::size_t m_pos = 0;
    ExchangeFormat m_version;
    VidOpenStatus m_status = VidOpenStatus::Ok;
    std::optional<CBlowfish> m_cipher;
};
