#include "format.h"

#include <stddef.h>

typedef struct text_buffer {
    char bytes[512]; // room for any message with a name that fits the name buffer
    char* end;       // where the next byte goes
    bool crlf;
    text_writer out;
} text_buffer;

static void flush(text_buffer* b)
{
    if (b->end != b->bytes) {
        b->out(b->bytes, (unsigned)(b->end - b->bytes));
        b->end = b->bytes;
    }
}

// Copies s up to its end or the first stop byte, and returns where it stopped.
static const char* put_until(text_buffer* b, const char* s, char stop)
{
    // One byte short of full leaves room for a CR LF pair, which never goes out in two
    // pieces.
    char* const full = b->bytes + sizeof b->bytes - 1;
    char c;
    for (; (c = *s) != '\0' && c != stop; ++s) {
        if (b->end >= full) {
            flush(b);
        }
        if (c == '\n' && b->crlf) {
            *b->end++ = '\r';
        }
        *b->end++ = c;
    }
    return s;
}

#if defined(FCW_CONSOLE_SHIFT_JIS)
// The length of the character at s, and in control whether a screen would act on it: in
// Shift_JIS the C0 controls and DEL (0x80-0x9F are lead bytes of double-byte characters).
static unsigned character_at(const unsigned char* s, bool* control)
{
    *control = s[0] < 0x20 || s[0] == 0x7F;
    return 1;
}
#else
// The same in UTF-8: besides C0 and DEL, the C1 controls (U+0080-U+009F, such as CSI and
// OSC), a byte 0x80-0x9F that is not part of a sequence (a terminal may take it for C1),
// the bidirectional marks, overrides and isolates (U+061C, U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069), which reorder what is shown after them, and the line and paragraph
// separators (U+2028, U+2029), which break a line. Any other sequence is kept whole, never
// split.
static unsigned character_at(const unsigned char* s, bool* control)
{
    const unsigned lead = s[0];
    // Each lead byte's length, and the range its second byte must fall in (which rules
    // out overlong forms and code points beyond U+10FFFF; WTF-8 surrogates are let be).
    unsigned length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    unsigned i;
    bool whole;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    whole = length != 0 && s[1] >= low && s[1] <= high;
    for (i = 2; whole && i < length; ++i) {
        whole = (s[i] & 0xC0) == 0x80;
    }
    if (!whole) {
        *control = lead < 0x20 || (lead >= 0x7F && lead <= 0x9F);
        return 1;
    }
    *control = (lead == 0xC2 && s[1] <= 0x9F) || (lead == 0xD8 && s[1] == 0x9C) ||
               (lead == 0xE2 && s[1] == 0x80 && (s[2] == 0x8E || s[2] == 0x8F || (s[2] >= 0xA8 && s[2] <= 0xAE))) ||
               (lead == 0xE2 && s[1] == 0x81 && s[2] >= 0xA6 && s[2] <= 0xA9);
    return length;
}
#endif

// Copies a name; a character a screen would act on becomes '?' where mask says so.
static void put_name(text_buffer* b, const char* s, bool (*mask)(void))
{
    char one[2];
    one[1] = '\0';
    while (*s != '\0') {
        bool control;
        unsigned length = character_at((const unsigned char*)s, &control);
        if (control && mask != NULL && mask()) {
            put_until(b, "?", '\0');
            s += length;
            continue;
        }
        for (; length != 0; --length, ++s) {
            one[0] = *s;
            put_until(b, one, '\0');
        }
    }
}

static void put_decimal(text_buffer* b, unsigned v)
{
    char digits[11];
    char* first = digits + sizeof digits - 1;
    *first = '\0';
    do {
        *--first = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0);
    put_until(b, first, '\0');
}

void format_message(const char* tmpl, const message_args* args, bool crlf, text_writer out)
{
    text_buffer b;
    const char* p = tmpl;
    b.end = b.bytes;
    b.crlf = crlf;
    b.out = out;
    while (*(p = put_until(&b, p, '%')) != '\0') {
        if (p[1] == 's') {
            put_name(&b, args->name, args->mask_controls);
            put_name(&b, args->name_tail, args->mask_controls);
            p += 2;
        } else if (p[1] == 'u') {
            put_decimal(&b, args->number);
            p += 2;
        } else {
            // A lone '%' is text.
            put_until(&b, "%", '\0');
            ++p;
        }
    }
    flush(&b);
}
