#include "format.h"

namespace {

struct text_buffer {
    char bytes[512]; // room for any message with a name that fits the name buffer
    char* end;       // where the next byte goes
    bool crlf;
    text_writer out;
};

void flush(text_buffer& b)
{
    if (b.end != b.bytes) {
        b.out(b.bytes, static_cast<unsigned>(b.end - b.bytes));
        b.end = b.bytes;
    }
}

// Copies s up to its end or the first stop byte, and returns where it stopped.
const char* put_until(text_buffer& b, const char* s, char stop)
{
    // One byte short of full leaves room for a CR LF pair, which never goes out in two
    // pieces.
    char* const full = b.bytes + sizeof b.bytes - 1;
    for (char c; (c = *s) != '\0' && c != stop; ++s) {
        if (b.end >= full) {
            flush(b);
        }
        if (c == '\n' && b.crlf) {
            *b.end++ = '\r';
        }
        *b.end++ = c;
    }
    return s;
}

// Copies a name; a control byte in it becomes '?' where mask says so.
void put_name(text_buffer& b, const char* s, bool (*mask)())
{
    for (; *s != '\0'; ++s) {
        if ((static_cast<unsigned char>(*s) < 0x20 || *s == 0x7F) && mask != nullptr && mask()) {
            put_until(b, "?", '\0');
        } else {
            const char one[2] = {*s, '\0'};
            put_until(b, one, '\0');
        }
    }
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
    b.end = b.bytes;
    b.crlf = crlf;
    b.out = out;
    const char* p = tmpl;
    while (*(p = put_until(b, p, '%')) != '\0') {
        if (p[1] == 's') {
            put_name(b, args.name, args.mask_controls);
            put_name(b, args.name_tail, args.mask_controls);
            p += 2;
        } else if (p[1] == 'u') {
            put_decimal(b, args.number);
            p += 2;
        } else {
            // A lone '%' is text.
            put_until(b, "%", '\0');
            ++p;
        }
    }
    flush(b);
}
