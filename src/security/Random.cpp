/*
 * Identifier draws come from one process-wide MT19937 behind a mutex, and secret draws come from
 * the kernel through getrandom. shared() creates the generator on first use. Draw,
 * SeedFromClockOnce and SeedForTesting each lock its mutex. The seeded flag limits clock seeding
 * to one time, and SeedForTesting also sets it, which stops any later clock seeding.
 */
#include "security/Random.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <random>
#include <sys/random.h>

namespace {

struct SharedGenerator
{
    std::mutex mutex;
    std::mt19937 engine; // default seed 5489
    bool seeded = false;
};

SharedGenerator& shared()
{
    static SharedGenerator generator;
    return generator;
}

uint32_t monotonicMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Truncated to 32 bits, the count wraps about every 49.7 days; it only serves as a seed.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + now.tv_nsec / 1000000);
}

} // namespace

namespace Random {

uint32_t Draw()
{
    auto& g = shared();
    std::lock_guard lock(g.mutex);
    return static_cast<uint32_t>(g.engine());
}

bool SeedFromClockOnce()
{
    auto& g = shared();
    std::lock_guard lock(g.mutex);
    if (g.seeded)
        return false;
    g.engine.seed(monotonicMilliseconds());
    g.seeded = true;
    return true;
}

void SeedForTesting(uint32_t seed)
{
    auto& g = shared();
    std::lock_guard lock(g.mutex);
    g.engine.seed(seed);
    g.seeded = true;
}

uint32_t SecureDraw()
{
    uint32_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::size_t filled = 0;
    while (filled < sizeof value) {
        // getrandom may fill fewer bytes than asked, so the loop carries on from where it stopped.
        // It retries on EINTR and aborts on any other error or a zero return.
        const ssize_t got = getrandom(bytes + filled, sizeof value - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        std::fputs("The operating system's random generator is not available.\n", stderr);
        std::abort();
    }
    return value;
}

} // namespace Random
