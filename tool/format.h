#pragma once

// Fills in a message template: "%s" becomes name then name_tail, "%u" becomes number in
// decimal. Output is gathered in a fixed buffer and handed on in as few pieces as fit;
// a line feed becomes CR LF when the stream asks for it.

typedef struct message_args {
    const char* name; // "" when the message shows none
    const char* name_tail;
    unsigned number;
    // Asked only when the name holds a character a screen would act on (a control
    // character; in UTF-8 also C1 controls and bidirectional overrides): true to show
    // each such character as '?'. NULL: never.
    bool (*mask_controls)(void);
} message_args;

typedef void (*text_writer)(const char* text, unsigned n);

void format_message(const char* tmpl, const message_args* args, bool crlf, text_writer out);
