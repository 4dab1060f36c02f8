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

void put(text_buffer& b, char c)
{
    if (b.used + 2 > sizeof b.bytes) {
        flush(b);
    }
    if (c == '\n' && b.crlf) {
        b.bytes[b.used++] = '\r';
    }
    b.bytes[b.used++] = c;
}

void put_text(text_buffer& b, const char* s)
{
    while (*s != '\0') {
        put(b, *s++);
    }
}

void put_decimal(text_buffer& b, unsigned v)
{
    char digits[10];
    unsigned count = 0;
    do {
        digits[count++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (count != 0) {
        put(b, digits[--count]);
    }
}

} // namespace

void format_message(const char* tmpl, const message_args& args, bool crlf, text_writer out)
{
    text_buffer b;
    b.used = 0;
    b.crlf = crlf;
    b.out = out;
    for (const char* p = tmpl; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            put_text(b, args.name);
            put_text(b, args.name_tail);
            ++p;
        } else if (p[0] == '%' && p[1] == 'u') {
            put_decimal(b, args.number);
            ++p;
        } else {
            put(b, *p);
        }
    }
    flush(b);
}
