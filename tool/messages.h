#pragma once

// The tool's messages: the first nine in the order a run can print them, then those
// added since, each in its place in the run described beside it.
typedef enum message_id {
    msg_banner,       // first, on every run
    msg_usage,        // no argument
    msg_cannot_open,  // %s: the file name
    msg_processing,   // %s: the file name
    msg_read,         // %u: bytes read
    msg_corrupt,      // corrupt image, or the read failed
    msg_reversed,     // %u: polygons turned over
    msg_wrote,        // %u: bytes written back
    msg_succeeded,    // every byte read was written back, stored and read again, and the file closed
    msg_put_back,     // after message 8: the write-back failed; the file is as it was
    msg_not_put_back, // after message 8: the write-back failed, and so did putting it back
    message_count
} message_id;

extern const char* const messages_shift_jis[message_count];
extern const char* const messages_utf8[message_count];

// The table the console encoding of this build selects.
const char* message_text(message_id id);
