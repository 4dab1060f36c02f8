/*
 * Repeats platform requests that may move only part of the bytes, each continuing where the last
 * stopped; file and console writes share one loop, while reads report their count apart from
 * failure.
 */
#include "transfer.h"

#include "platform.h"

typedef int (*write_request)(int handle, const unsigned char* bytes, unsigned n);

// Asks write for the bytes not yet out until all are, or a request puts out none.
static unsigned put_all(write_request write, int handle, const unsigned char* bytes, unsigned n)
{
    unsigned done = 0;
    while (done < n) {
        const int put = write(handle, bytes + done, n - done);
        // The sign is tested before the cast; accepting a count above the remainder would make n -
        // done wrap round.
        if (put <= 0 || (unsigned)put > n - done) {
            break;
        }
        done += (unsigned)put;
    }
    return done;
}

static int console_request(int handle, const unsigned char* bytes, unsigned n)
{
    (void)handle;
    return console_write((const char*)bytes, n);
}

bool read_at_least(int handle, unsigned char* buffer, unsigned room, unsigned want, unsigned* got)
{
    *got = 0;
    while (*got < want) {
        const int part = file_read(handle, buffer + *got, room - *got);
        if (part < 0 || (unsigned)part > room - *got) {
            return false;
        }
        // End of file is no failure: the result stays true with got below want.
        if (part == 0) {
            break;
        }
        *got += (unsigned)part;
    }
    return true;
}

bool read_fully(int handle, unsigned char* buffer, unsigned want, unsigned* got)
{
    return read_at_least(handle, buffer, want, want, got);
}

unsigned write_fully(int handle, const unsigned char* buffer, unsigned n)
{
    return put_all(file_write, handle, buffer, n);
}

void console_write_fully(const char* text, unsigned n)
{
    // The 0 only fills the handle parameter, which console_request ignores.
    put_all(console_request, 0, (const unsigned char*)text, n);
}
