#pragma once

#include "model_record.h"

// 48,000 bytes exactly (not 48 KiB): 4,000 records. Macros, not enum constants: 48,000
// does not fit a 16-bit int.
#define model_buffer_size 48000u
#define model_buffer_records (model_buffer_size / record_size)

// The image of the file being processed, static storage. No byte of it is read before
// the file is read into it: on MS-DOS it is not cleared, and holds what memory held.
extern unsigned char model_buffer[model_buffer_size];
typedef char model_buffer_is_4000_records[model_buffer_records == 4000 ? 1 : -1];
