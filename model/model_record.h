#pragma once

#include <cstddef>
#include <cstdint>

// One record of a .3D model file: 12 bytes, little-endian, no padding.
struct model_record {
    std::int16_t value0;
    std::int16_t value1;
    std::int16_t value2;
    std::uint16_t kind;
    std::uint16_t word4;
    std::uint16_t word5;
};
static_assert(sizeof(model_record) == 12, "a model record is 12 bytes");

inline constexpr std::uint16_t record_size = 12;
inline constexpr std::uint16_t kind_offset = 6;

// The kind word is compared whole: the letter in the low byte, zero in the high byte.
inline constexpr std::uint16_t kind_polygon = 0x0053; // 'S'
inline constexpr std::uint16_t kind_p = 0x0050;       // 'P'
inline constexpr std::uint16_t kind_l = 0x004C;       // 'L'
