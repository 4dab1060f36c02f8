#include "format.h"

namespace {

struct text_buffer {
    char bytes[512]; // room for any message with a name that fits the name buffer
    unsigned used;
    bool crlf;
    text_writer out;
};

void flush(text_buffer& b)
{
    if (b.used != 0) {
        b.out(b.bytes, b.used);
        b.used = 0;
    }
}

// Copies s up to its end or the first stop byte, and returns where it stopped.
const char* put_until(text_buffer& b, const char* s, char stop)
{
    while (*s != '\0' && *s != stop) {
        if (b.used + 2 > sizeof b.bytes) {
            flush(b);
        }
        if (b.crlf) {
            if (*s == '\n') {
                b.bytes[b.used++] = '\r';
            }
            b.bytes[b.used++] = *s++;
            continue;
        }
        // No line-end translation: copy the run as far as the buffer allows.
        char* to = b.bytes + b.used;
        char* const end = b.bytes + sizeof b.bytes;
        while (*s != '\0' && *s != stop && to != end) {
            *to++ = *s++;
        }
        b.used = static_cast<unsigned>(to - b.bytes);
    }
    return s;
}

void put_decimal(text_buffer& b, unsigned v)
{
    char digits[11];
    char* first = digits + sizeof digits - 1;
    *first = '\0';
    do {
        *--first = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    put_until(b, first, '\0');
}

} // namespace

void format_message(const char* tmpl, const message_args& args, bool crlf, text_writer out)
{
    text_buffer b;
    b.used = 0;
    b.crlf = crlf;
    b.out = out;
    const char* p = tmpl;
    while (*(p = put_until(b, p, '%')) != '\0') {
        if (p[1] == 's') {
            put_until(b, args.name, '\0');
            put_until(b, args.name_tail, '\0');
            p += 2;
        } else if (p[1] == 'u') {
            put_decimal(b, args.number);
            p += 2;
        } else {
            // A lone '%' is text.
            if (b.used == sizeof b.bytes) {
                flush(b);
            }
            b.bytes[b.used++] = *p++;
        }
    }
    flush(b);
}
