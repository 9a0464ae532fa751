#pragma once

#include <string>

// Overwrites a secret (a password, a key) with zero bytes and empties it, so
// that its bytes are not left in memory the allocator hands out again. The
// writes go through a volatile pointer so that the compiler cannot drop them
// as stores nobody reads.
inline void WipeSecret(std::string& secret)
{
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        bytes[i] = '\0';
    secret.clear();
}
