/*
 * Turns a text into its hexadecimal cipher form and back. Encryption zero-pads the text to whole
 * cipher blocks and writes each byte as two upper-case digits. Decryption reads digit pairs back
 * into bytes, decrypts the whole blocks and cuts the result at the first zero byte.
 */
#include "exchange/HexCipher.h"

#include "exchange/TextFields.h"
#include "security/Blowfish.h"

#include <algorithm>

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string EncryptHexText(const CBlowfish& cipher, std::string_view text)
{
    text = text.substr(0, kMaxExchangeText);
    // The "+1" always adds room for at least one zero byte, which decryption cuts at: with 8-byte
    // blocks, 5 bytes pad to 8 and 8 bytes pad to 16.
    const std::size_t padded = (text.size() / CBlowfish::kBlockSize + 1) * CBlowfish::kBlockSize;
    std::string block(padded, '\0');
    std::copy(text.begin(), text.end(), block.begin());
    cipher.EncryptEcb(reinterpret_cast<unsigned char*>(block.data()), block.size());

    std::string out;
    out.reserve(2 * padded);
    for (const char c : block) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0x0F]);
    }
    return out;
}

std::string DecryptHexText(const CBlowfish& cipher, std::string_view digits)
{
    std::string bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        const int high = DigitValue(digits[i]);
        const int low = DigitValue(digits[i + 1]);
        if (high < 0 || low < 0)
            break;
        bytes.push_back(static_cast<char>(high << 4 | low));
    }
    // Drops a trailing partial block so DecryptEcb only gets whole blocks: 20 bytes decoded become
    // 16.
    bytes.resize(bytes.size() - bytes.size() % CBlowfish::kBlockSize);
    cipher.DecryptEcb(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    // find gives npos when no zero byte is present, and min then keeps the whole decrypted text.
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return bytes;
}
