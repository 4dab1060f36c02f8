#pragma once

#include <cstdint>

#include "model_record.h"

// 48,000 bytes exactly (not 48 KiB): 4,000 records.
inline constexpr std::uint16_t model_buffer_size = 48000;
inline constexpr std::uint16_t model_buffer_records = model_buffer_size / record_size;

// The image of the file being processed. Static storage, so it starts zero-filled (on
// MS-DOS the start-up clears it, as it clears all of FCW.COM's static storage).
extern unsigned char model_buffer[model_buffer_size];
static_assert(sizeof model_buffer == 48000 && model_buffer_records == 4000,
              "the buffer is 48,000 bytes, 4,000 records");
