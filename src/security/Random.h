#pragma once

#include <cstdint>
#include <functional>

// Two sources of random numbers, for two different needs.
//
// Identifiers must be unique, not secret: they draw from the one pseudo-random
// generator of the process (MT19937), whose state is shared and guarded. Until
// SeedFromClockOnce() runs, it has the standard default seed 5489; identifier
// generation seeds it with the monotonic millisecond count the first time an
// identifier is made. Anyone who knows roughly when the program started can
// therefore reproduce its output, which is why nothing secret may come from it.
//
// Secrets (generated passwords, attachment keys) draw from the operating
// system's cryptographic generator instead: SecureDraw().
namespace Random {

// One tempered 32-bit output of the identifiers' generator.
uint32_t Draw();

// Seeds the identifiers' generator from the monotonic clock (milliseconds) the
// first time it is called; later calls do nothing. Returns true when this call did
// the seeding.
bool SeedFromClockOnce();

// Replaces the identifiers' generator state with a known seed. For tests that need
// repeatable identifiers.
void SeedForTesting(uint32_t seed);

// One 32-bit value from the operating system's cryptographic generator
// (getrandom). Thread-safe; needs no seeding. Ends the process when the kernel
// cannot give random bytes at all: there is no acceptable weaker substitute for a
// secret.
uint32_t SecureDraw();

} // namespace Random

// Where a generator takes its 32-bit draws from: SecureDraw for secrets, a known
// sequence in tests.
using DrawSource = std::function<uint32_t()>;
