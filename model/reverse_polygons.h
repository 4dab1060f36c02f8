#pragma once

#include <stdint.h>

typedef struct reverse_result {
    bool corrupt;
    uint16_t polygons; // 0 when corrupt
} reverse_result;

// Checks every whole record of the first n bytes of image and negates value0..value2 of
// each polygon (S) record, in place. Stops at the first record of unknown kind and
// reports corrupt, with no count; the polygons before it are then already negated and
// nothing after it is touched. Bytes behind the last whole record are never looked at.
reverse_result reverse_polygons(unsigned char* image, uint16_t n);
