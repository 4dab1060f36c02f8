#pragma once

#include <cstdint>

#include "model_record.h"

// 48,000 bytes exactly (not 48 KiB): 4,000 records.
inline constexpr std::uint16_t model_buffer_size = 48000;
inline constexpr std::uint16_t model_buffer_records = model_buffer_size / record_size;

// The image of the file being processed. Static storage, so it starts zero-filled.
extern unsigned char model_buffer[model_buffer_size];
