#pragma once

#include "model_record.h"

// 48,000 bytes exactly (not 48 KiB): 4,000 records. Macros, not enum constants: 48,000
// does not fit a 16-bit int.
#define MODEL_BUFFER_SIZE 48000u
#define MODEL_BUFFER_RECORDS (MODEL_BUFFER_SIZE / record_size)

// The image of the file being processed, static storage. No byte of it is read before
// the file is read into it: on MS-DOS it is not cleared, and holds what memory held.
extern unsigned char model_buffer[MODEL_BUFFER_SIZE];
typedef char model_buffer_is_4000_records[MODEL_BUFFER_RECORDS == 4000 ? 1 : -1];
