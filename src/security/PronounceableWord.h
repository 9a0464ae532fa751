#pragma once

#include "security/Random.h"

#include <string>
#include <vector>

// Pronounceable words built from syllables by the rules of FIPS PUB 181, the
// Automated Password Generator standard: its 34 units (letters and letter pairs),
// their flags, the digram rules between every two units and the weighted unit
// choice. Every random choice takes one value from `draw`.
//
// Returns the syllables of one word of exactly `length` letters (lower case);
// none when length is 0 or less. The caller bounds the length.
std::vector<std::string> GeneratePronounceableSyllables(int length, const DrawSource& draw);
