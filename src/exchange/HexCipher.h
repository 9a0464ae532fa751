#pragma once

#include <string>
#include <string_view>

class CBlowfish;

// The hexadecimal cipher form of a text in a password-protected exchange file:
// the text (at most kMaxExchangeText bytes) with one terminating zero byte,
// zero-padded to a multiple of 8, Blowfish-encrypted block by block and written
// as upper-case hexadecimal digits, two per byte, high digit first. An empty text
// gives 16 digits.
std::string EncryptHexText(const CBlowfish& cipher, std::string_view text);

// The reverse: digit pairs ("0"-"9", "A"-"F" only; the first other character
// ends the run, a lone last digit is ignored) back to bytes, every whole 8-byte
// block decrypted, the result taken up to the first zero byte.
std::string DecryptHexText(const CBlowfish& cipher, std::string_view digits);
