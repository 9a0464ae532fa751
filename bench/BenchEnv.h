#pragma once

#include <cstdlib>
#include <string>

// The benchmarks take their server, account and sizes from the environment that
// their wrapper scripts set.
inline std::string Env(const char* name, const char* fallback = "")
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}
