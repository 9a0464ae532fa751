#include "exchange/HexCipher.h"

#include "exchange/TextFields.h"
#include "security/Blowfish.h"

#include <algorithm>
#include <array>

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// The value of each byte as an upper-case hexadecimal digit; -1 for any other byte.
constexpr std::array<signed char, 256> MakeDigitValues()
{
    std::array<signed char, 256> values {};
    for (int c = 0; c < 256; ++c)
        values[std::size_t(c)] = c >= '0' && c <= '9' ? static_cast<signed char>(c - '0')
            : c >= 'A' && c <= 'F'                    ? static_cast<signed char>(c - 'A' + 10)
                                                      : -1;
    return values;
}

constexpr std::array<signed char, 256> kDigitValues = MakeDigitValues();

int DigitValue(char c)
{
    return kDigitValues[static_cast<unsigned char>(c)];
}

} // namespace

std::string EncryptHexText(const CBlowfish& cipher, std::string_view text)
{
    std::string out;
    AppendHexText(out, cipher, text);
    return out;
}

void AppendHexText(std::string& out, const CBlowfish& cipher, std::string_view text)
{
    text = text.substr(0, kMaxExchangeText);
    const std::size_t padded = (text.size() / CBlowfish::kBlockSize + 1) * CBlowfish::kBlockSize;
    std::array<unsigned char, kMaxExchangeText + 1> block {};
    std::copy(text.begin(), text.end(), block.begin());
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(text.size()),
              block.begin() + static_cast<std::ptrdiff_t>(padded), 0);
    cipher.EncryptEcb(block.data(), padded);

    const std::size_t start = out.size();
    out.resize(start + 2 * padded);
    char* digit = out.data() + start;
    for (std::size_t i = 0; i < padded; ++i) {
        *digit++ = kDigits[block[i] >> 4];
        *digit++ = kDigits[block[i] & 0x0F];
    }
}

std::string DecryptHexText(const CBlowfish& cipher, std::string_view digits)
{
    std::string text;
    DecryptHexTextInto(cipher, digits, text);
    return text;
}

void DecryptHexTextInto(const CBlowfish& cipher, std::string_view digits, std::string& text)
{
    text.resize(digits.size() / 2);
    std::size_t length = 0;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        const int high = DigitValue(digits[i]);
        const int low = DigitValue(digits[i + 1]);
        if (high < 0 || low < 0)
            break;
        text[length++] = static_cast<char>(high << 4 | low);
    }
    length -= length % CBlowfish::kBlockSize;
    cipher.DecryptEcb(reinterpret_cast<unsigned char*>(text.data()), length);
    text.resize(std::min(length, text.find('\0')));
}
