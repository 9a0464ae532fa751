// The CSV reader: every record has a type name of at most 31 bytes and two to
// twelve texts, and reading always ends.
#include "FuzzSupport.h"
#include "exchange/CsvReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text = AsText(data, size);
    CCsvReader reader(text);
    ItemTexts texts;
    ReadAllRecords(reader, texts, size, [&](const ItemTexts& record) {
        FUZZ_CHECK(record.size() >= 2 && record.size() <= 12);
        FUZZ_CHECK(record.front().size() <= kMaxImportedTypeName);
        std::size_t bytes = 0;
        for (const std::string& value : record)
            bytes += value.size();
        FUZZ_CHECK(bytes <= 2 * size); // a vertical tab becomes two bytes, nothing more
    });
    return 0;
}
