// The hexadecimal cipher form. Input: one byte giving the key's length (0-32),
// the key, then the text. Any digits decrypt without harm; any text encrypts
// to whole blocks of upper-case digits and decrypts back to itself up to its
// first zero byte, at most 4095 bytes.
#include "FuzzSupport.h"
#include "exchange/HexCipher.h"
#include "exchange/TextFields.h"
#include "security/Blowfish.h"

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string_view input = AsText(data, size);
    if (input.empty())
        return 0;
    const std::size_t keyLength = std::min<std::size_t>(static_cast<unsigned char>(input[0]) % 33, input.size() - 1);
    const std::string_view key = input.substr(1, keyLength);
    const std::string_view text = input.substr(1 + keyLength);
    const CBlowfish cipher(key);

    const std::string decrypted = DecryptHexText(cipher, text);
    FUZZ_CHECK(decrypted.size() <= text.size() / 2);
    FUZZ_CHECK(decrypted.find('\0') == std::string::npos);

    const std::string digits = EncryptHexText(cipher, text);
    FUZZ_CHECK(!digits.empty() && digits.size() % 16 == 0);
    FUZZ_CHECK(digits.find_first_not_of("0123456789ABCDEF") == std::string::npos);
    const std::string_view kept = text.substr(0, std::min({ text.find('\0'), text.size(), kMaxExchangeText }));
    FUZZ_CHECK(DecryptHexText(cipher, digits) == kept);
    return 0;
}
