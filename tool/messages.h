#pragma once

// The tool's nine messages, in the order a run can print them.
enum message_id {
    msg_banner,      // first, on every run
    msg_usage,       // no argument
    msg_cannot_open, // %s: the file name
    msg_processing,  // %s: the file name
    msg_read,        // %u: bytes read
    msg_corrupt,     // corrupt image, or the read failed
    msg_reversed,    // %u: polygons turned over
    msg_wrote,       // %u: bytes written back
    msg_succeeded,   // every byte read was written back
    message_count
};

extern const char* const messages_shift_jis[message_count];
extern const char* const messages_utf8[message_count];

// The table the console encoding of this build selects.
const char* message_text(message_id id);
