#pragma once

#include <stddef.h>
#include <stdint.h>

// One record of a .3D model file: 12 bytes, little-endian, no padding. The tool reads and
// writes the file as bytes (its words are little-endian whatever the host); this layout
// is where the record's size and the place of its kind come from.
typedef struct model_record {
    int16_t value0; // the three values that a polygon's turning over negates
    int16_t value1;
    int16_t value2;
    uint16_t kind;
    uint16_t word4; // never changed
    uint16_t word5;
} model_record;

enum {
    record_size = sizeof(model_record),
    kind_offset = offsetof(model_record, kind),
    // The kind word is compared whole: the letter in the low byte, zero in the high byte.
    kind_s = 0x0053, // 'S', a polygon
    kind_p = 0x0050, // 'P'
    kind_l = 0x004C  // 'L'
};
typedef char model_record_is_12_bytes[record_size == 12 && kind_offset == 6 ? 1 : -1];
