#pragma once

#include "security/Random.h"

#include <string>
#include <string_view>

// Generator flags: one bit per character class plus the pronounceable mode. The same
// word is stored as the user's PWDGENFLAG preference.
enum PasswordFlags : unsigned
{
    PwLower = 1, // 'a'..'z'
    PwUpper = 2, // 'A'..'Z'
    PwDigits = 4, // '0'..'9'
    PwSymbols = 8, // the 32 characters of kPasswordSymbols
    PwExtended = 16, // the accented lower-case letters 0xE0..0xFF without 0xF7 (Windows-1252)
    PwPronounceable = 32,
};

constexpr unsigned kPasswordClassFlags = PwLower | PwUpper | PwDigits | PwSymbols | PwExtended;

// The symbol class, in this order (its index is used by the pronounceable mode).
inline constexpr std::string_view kPasswordSymbols = "`~!@#$%^&*()-_=+[{]}\\|'\";:,<.>/?";

// Longest password of the pronounceable mode.
constexpr int kMaxPronounceableLength = 30;

// A random password of `length` characters from the classes in `flags`; its size()
// is the number of characters produced. Empty when no class is selected or length is
// 0 or less. Every character comes from the operating system's cryptographic
// generator (Random::SecureDraw), never from the identifiers' generator, whose
// output can be reconstructed from the time the program started.
//
// Random mode: each draw's lowest byte is taken when it is not zero and belongs to
// a selected class.
// Pronounceable mode (PwPronounceable): syllables by the rules of FIPS PUB 181, at most
// kMaxPronounceableLength characters, each syllable written in the next selected class
// (lower case as is, upper case, or replaced by random digits, symbols or extended
// characters), the classes taken in turn from lower case on.
std::string GeneratePassword(int length, unsigned flags);

// The same, with the 32-bit draws taken from `draw`: tests feed known sequences.
std::string GeneratePassword(int length, unsigned flags, const DrawSource& draw);

