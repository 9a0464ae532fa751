#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The texts of one record read from a file that has no type lines (CSV and the
// other programs' exports): position 0 the type name (may be empty), positions
// 1 to 10 fields 1 to 10, every later text a part of the note. Such a record
// carries no icon, masks, labels or group of its own.
using ItemTexts = std::vector<std::string>;

// Position of field 1 in ItemTexts, and of the first note part.
constexpr std::size_t kFirstFieldText = 1;
constexpr std::size_t kFirstNoteText = 11;

// The longest type name an imported record may name; longer ones are cut.
constexpr std::size_t kMaxImportedTypeName = 31;

// Reads the records of one file's text one at a time, so that an import holds
// one record's texts at a time besides the file. The text must outlive the
// reader. Whatever the bytes, a reader ends: every call moves forward or
// reports the end.
class CItemTextReader
{
public:
    virtual ~CItemTextReader() = default;
    // The next record's texts; false at the end of the text.
    virtual bool Next(ItemTexts& texts) = 0;
};

enum class ExchangeFormat;

// The reader of a format whose records are ItemTexts (CSV, plain text, the
// other programs' exports, the user list, which yields none); nullptr for the
// vID formats and for what is not text.
std::unique_ptr<CItemTextReader> MakeItemTextReader(ExchangeFormat format, std::string_view text);
