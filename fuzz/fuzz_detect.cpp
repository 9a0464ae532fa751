// Format detection: any bytes give one of the known codes, and only the first
// 512 bytes count.
#include "FuzzSupport.h"
#include "exchange/TextFields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text = AsText(data, size);
    const ExchangeFormat format = DetectFormat(text);
    const int code = static_cast<int>(format);
    FUZZ_CHECK((code >= 1 && code <= 7) || code == 9 || code == 10 || code == 11 || code == 13 || code == 14);
    FUZZ_CHECK(DetectFormat(text.substr(0, kDetectBytes)) == format);
    const std::string_view header = VidHeader(format);
    FUZZ_CHECK(header.empty() || text.starts_with(header));
    return 0;
}
