#pragma once

// Shared by the harnesses: the input as text, and a check that stops the run
// with a report, so libFuzzer keeps the input that broke a reader's promise.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(condition)                                                                                    \
    do {                                                                                                         \
        if (!(condition)) {                                                                                      \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);            \
            std::abort();                                                                                        \
        }                                                                                                        \
    } while (false)

inline std::string_view AsText(const uint8_t* data, std::size_t size)
{
    return { reinterpret_cast<const char*>(data), size };
}

// Reads every record a reader gives. Each record takes at least one byte of
// the text, so more records than bytes means a reader that does not move on.
template<typename Reader, typename Record, typename Check>
void ReadAllRecords(Reader& reader, Record& record, std::size_t textSize, Check check)
{
    std::size_t count = 0;
    while (reader.Next(record)) {
        ++count;
        FUZZ_CHECK(count <= textSize + 1);
        check(record);
    }
}
