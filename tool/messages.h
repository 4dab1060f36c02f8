#pragma once

// The tool's messages: the first nine in the order a run can print them, then those
// added since, each in its place in the run described beside it. Each table names its
// texts as this list does (FCW_MESSAGE_TABLE), so its order is the list's. The tests and
// the documents number them in this order: msg_banner is M1 (message 1), msg_no_memory
// M12.
#define FCW_MESSAGES(X)                                                                   \
    X(banner)       /* first, on every run */                                             \
    X(usage)        /* no argument */                                                     \
    X(cannot_open)  /* %s: the file name */                                               \
    X(processing)   /* %s: the file name */                                               \
    X(read)         /* %u: bytes read */                                                  \
    X(corrupt)      /* corrupt image, or the read failed */                               \
    X(reversed)     /* %u: polygons turned over */                                        \
    X(wrote)        /* %u: bytes written back */                                          \
    X(succeeded)    /* every byte read was written back, stored and read again; closed */ \
    X(put_back)     /* after msg_wrote: the write-back failed; the file is as it was */   \
    X(not_put_back) /* after msg_wrote: the write-back failed, and putting it back too */ \
    X(no_memory)    /* after the banner: MS-DOS gave too little memory for the run */

#define FCW_MESSAGE_ID(name) msg_##name,
typedef enum message_id { FCW_MESSAGES(FCW_MESSAGE_ID) message_count } message_id;

// The pointers of a table, in message_id order, to texts of the same names.
#define FCW_MESSAGE_TEXT(name) name,
#define FCW_MESSAGE_TABLE              \
    {                                  \
        FCW_MESSAGES(FCW_MESSAGE_TEXT) \
    }

extern const char* const messages_shift_jis[message_count];
extern const char* const messages_utf8[message_count];

// The table the console encoding of this build selects.
const char* message_text(message_id id);
