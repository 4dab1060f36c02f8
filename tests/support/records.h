#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Builds images of .3D records for the tests and the fuzzers, and says what the pass must
// make of them: written out from the file format alone, without the tool's code.

using bytes = std::vector<unsigned char>;

inline void add_record(bytes& image, std::uint16_t kind, std::int16_t v0 = 0, std::int16_t v1 = 0, std::int16_t v2 = 0,
                       std::uint16_t w4 = 0x1234, std::uint16_t w5 = 0xABCD)
{
    for (const std::uint16_t word : {static_cast<std::uint16_t>(v0), static_cast<std::uint16_t>(v1),
                                     static_cast<std::uint16_t>(v2), kind, w4, w5}) {
        image.push_back(static_cast<unsigned char>(word & 0xFF));
        image.push_back(static_cast<unsigned char>(word >> 8));
    }
}

inline bytes image_of(std::initializer_list<std::uint16_t> kinds)
{
    bytes image;
    std::int16_t v = 1;
    for (const std::uint16_t kind : kinds) {
        add_record(image, kind, v, static_cast<std::int16_t>(-2 * v), static_cast<std::int16_t>(300 + v));
        ++v;
    }
    return image;
}

inline std::int16_t value_at(const bytes& image, std::size_t record, std::size_t field)
{
    const std::size_t at = record * 12 + field * 2;
    return static_cast<std::int16_t>(image[at] | (image[at + 1] << 8));
}

// The three kinds of record, as the file format gives them (the tests do not take them
// from the tool's own header).
constexpr std::uint16_t s_kind = 0x0053, p_kind = 0x0050, l_kind = 0x004C;

// The first record of unknown kind, or the count of whole records when there is none.
inline std::size_t first_bad_record(const bytes& image, std::size_t n)
{
    std::size_t r = 0;
    for (; r < n / 12; ++r) {
        const auto kind = static_cast<unsigned>(image[r * 12 + 6] | (image[r * 12 + 7] << 8));
        if (kind != s_kind && kind != p_kind && kind != l_kind) {
            break;
        }
    }
    return r;
}

// The S records among the first records.
inline unsigned polygon_count(const bytes& image, std::size_t records)
{
    unsigned count = 0;
    for (std::size_t r = 0; r < records; ++r) {
        count += image[r * 12 + 6] == 0x53 && image[r * 12 + 7] == 0 ? 1u : 0u;
    }
    return count;
}

// The image with the values of every S record among its first records negated.
inline bytes turned_over(bytes image, std::size_t records = SIZE_MAX)
{
    for (std::size_t r = 0; r < records && r < image.size() / 12; ++r) {
        if (image[r * 12 + 6] == 0x53 && image[r * 12 + 7] == 0) {
            for (std::size_t f = 0; f < 3; ++f) {
                const auto v = static_cast<std::uint16_t>(0u - static_cast<std::uint16_t>(value_at(image, r, f)));
                image[r * 12 + f * 2] = static_cast<unsigned char>(v);
                image[r * 12 + f * 2 + 1] = static_cast<unsigned char>(v >> 8);
            }
        }
    }
    return image;
}
