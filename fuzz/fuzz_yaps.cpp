// The Yaps reader: a record holds at least its type name (at most 31 bytes),
// field 6 is always empty, and reading always ends.
#include "FuzzSupport.h"
#include "exchange/ForeignFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text = AsText(data, size);
    CYapsReader reader(text);
    ItemTexts texts;
    ReadAllRecords(reader, texts, size, [](const ItemTexts& record) {
        FUZZ_CHECK(!record.empty());
        FUZZ_CHECK(record.front().size() <= kMaxImportedTypeName);
        FUZZ_CHECK(record.size() <= 6 || record[6].empty());
    });
    return 0;
}
