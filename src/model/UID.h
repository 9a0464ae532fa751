#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The 8-byte identifier of every record, type, group and user. Its text form, in
// every identifier column of the database, is 16 upper-case hexadecimal digits
// in byte order.
class CUID
{
public:
    static constexpr std::size_t Size = 8;
    using Bytes = std::array<uint8_t, Size>;

    constexpr CUID() = default;
    constexpr explicit CUID(const Bytes& bytes)
        : m_bytes(bytes)
    {
    }

    // Strict reading: the first 16 characters must be hexadecimal digits (either
    // case); shorter or malformed text gives nullopt.
    static std::optional<CUID> Parse(std::string_view text);
    // Reading for stored columns: malformed text gives the null identifier, which
    // matches no item, rather than some arbitrary one.
    static CUID FromString(std::string_view text) { return Parse(text).value_or(CUID()); }
    std::string ToString() const;

    const Bytes& GetBytes() const { return m_bytes; }
    uint8_t operator[](std::size_t i) const { return m_bytes[i]; }

    // All zero: no item.
    constexpr bool IsNull() const
    {
        for (uint8_t b : m_bytes) {
            if (b != 0)
                return false;
        }
        return true;
    }
    // First seven bytes zero: a built-in item or account made with the database.
    constexpr bool IsReserved() const
    {
        for (std::size_t i = 0; i + 1 < Size; ++i) {
            if (m_bytes[i] != 0)
                return false;
        }
        return true;
    }

    // Byte-wise, which is also the order of the text forms. (Spelled out rather
    // than <=>: Qt's moc cannot read the <compare> header.)
    friend constexpr bool operator==(const CUID&, const CUID&) = default;
    friend constexpr bool operator<(const CUID& a, const CUID& b) { return a.m_bytes < b.m_bytes; }
    friend constexpr bool operator>(const CUID& a, const CUID& b) { return b < a; }
    friend constexpr bool operator<=(const CUID& a, const CUID& b) { return !(b < a); }
    friend constexpr bool operator>=(const CUID& a, const CUID& b) { return !(a < b); }

    uint64_t AsInteger() const
    {
        uint64_t value = 0;
        for (uint8_t b : m_bytes)
            value = (value << 8) | b;
        return value;
    }

private:
    Bytes m_bytes {};
};

// The text form of an identifier, as every identifier column stores it.
inline std::string UidToText(const CUID& uid) { return uid.ToString(); }
// Reads a stored identifier column; malformed text gives the null identifier.
inline CUID UidFromText(std::string_view text) { return CUID::FromString(text); }

inline constexpr CUID NULL_UID {};
// All types, or all groups, when filtering records.
inline constexpr CUID ALL_ITEMS_UID { CUID::Bytes { 0, 0, 0, 0, 0, 0, 0xFF, 0xFF } };
// Marks the "Edit Types..." / "Edit Groups..." entries of the type and group selectors.
inline constexpr CUID EDIT_ENTRY_UID { CUID::Bytes { 0, 0, 0, 0, 0, 0, 0xFF, 0xFE } };

template<> struct std::hash<CUID>
{
    std::size_t operator()(const CUID& uid) const noexcept
    {
        // The low bytes carry the clock and counter, the high ones the node: mix all.
        uint64_t x = uid.AsInteger();
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return static_cast<std::size_t>(x);
    }
};

// A new identifier: node value (2 bytes), sequence counter (2 bytes), local time in
// seconds since 1904-01-01 (4 bytes), each big-endian. Thread-safe.
CUID GenerateUID();

namespace UidGeneration {

// CRC-16 with polynomial 0x1021, most significant bit first, no reflection, no
// final XOR. The node value uses the initial value 0x0DE5.
uint16_t Crc16(std::span<const uint8_t> data, uint16_t initial = 0x0DE5);

// The node value a 6-byte hardware address gives: CRC-16 over a 600-byte block
// that starts with the address and is zero after it.
uint16_t NodeValueFromHardwareAddress(std::span<const uint8_t, 6> address);

// The node value of this machine: from the first real network interface whose
// CRC is non-zero; nullopt when there is none.
std::optional<uint16_t> NodeValueOfThisMachine();

// Whole seconds since 1904-01-01 00:00:00 of a local date and time, truncated
// to 32 bits.
uint32_t SecondsSince1904(int year, int month, int day, int hour, int minute, int second);

} // namespace UidGeneration
