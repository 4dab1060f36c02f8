#pragma once

// The record pass several records at a time, for processors that have wide vectors.
// Built only where FCW_WIDE_PASS is defined (x86-64 with GCC or Clang).

#include <cstdint>

#include "model_record.h"

inline constexpr unsigned wide_block_records = 16;
inline constexpr unsigned wide_block_bytes = wide_block_records * record_size;

struct wide_progress {
    unsigned bytes;         // the length of the blocks done, all sound
    std::uint16_t polygons; // polygons turned over in them
};

#if defined(FCW_WIDE_PASS)
bool wide_pass_available();

// Does up to blocks whole blocks, stopping before the first that holds a record of
// unknown kind; that block is left untouched.
wide_progress wide_pass(unsigned char* image, unsigned blocks);
#endif
