// The cryptinfo reader: records start with an empty type name and hold at least
// one value, and reading always ends.
#include "FuzzSupport.h"
#include "exchange/ForeignFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text = AsText(data, size);
    CCryptInfoReader reader(text);
    ItemTexts texts;
    ReadAllRecords(reader, texts, size, [](const ItemTexts& record) {
        FUZZ_CHECK(record.size() >= 2);
        FUZZ_CHECK(record.front().empty());
    });
    return 0;
}
