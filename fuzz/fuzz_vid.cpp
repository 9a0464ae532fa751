// The vID reader of versions 1.0 to 4.0, with and without key. The first byte
// chooses: bits 0-1 the version; bits 2-3 what comes before the rest of the
// input: nothing and no password (0), nothing and a password (1), a protected
// header whose check text fits the password, so that the items are decoded
// (2), an unprotected header (3); bit 4 a future version instead.
#include "FuzzSupport.h"
#include "exchange/VidFile.h"

#include <string>

namespace {

constexpr std::string_view kPassword = "fuzz password";

std::string Header(ExchangeFormat version, std::string_view password)
{
    // The writer makes the protection line of every version alike; only the
    // header line names the version.
    const std::string written = CVidWriter(ExchangeFormat::Vid3, password).Text();
    return std::string(VidHeader(version)) + written.substr(written.find("\r\n"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned mode = data[0];
    const std::string_view rest = AsText(data + 1, size - 1);
    const ExchangeFormat version = mode & 0x10 ? ExchangeFormat::FutureVid
                                               : static_cast<ExchangeFormat>(static_cast<int>(ExchangeFormat::Vid1) + (mode & 3));
    std::string text;
    std::string_view password;
    switch ((mode >> 2) & 3) {
    case 0:
        break;
    case 1:
        password = kPassword;
        break;
    case 2:
        password = kPassword;
        text = Header(version == ExchangeFormat::FutureVid ? ExchangeFormat::Vid3 : version, password);
        break;
    case 3:
        text = Header(version == ExchangeFormat::FutureVid ? ExchangeFormat::Vid3 : version, {});
        break;
    }
    text += rest;

    VidHasPassword(text);
    const VidPasswordCheck check = CheckVidPassword(text, password);
    CVidReader reader(text, version, password);
    if (((mode >> 2) & 3) == 2 && version != ExchangeFormat::FutureVid) {
        FUZZ_CHECK(check == VidPasswordCheck::Accepted);
        FUZZ_CHECK(reader.Status() == VidOpenStatus::Ok && reader.IsProtected());
    }
    if (reader.Status() != VidOpenStatus::Ok) {
        CVidItem item;
        FUZZ_CHECK(!reader.Next(item));
        return 0;
    }
    CVidItem item;
    ReadAllRecords(reader, item, text.size(), [](const CVidItem& read) {
        FUZZ_CHECK(NormalisedRecordTexts(read).size() >= 10 || read.kind == VidItemKind::Type);
    });
    return 0;
}
