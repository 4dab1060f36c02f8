#include "transfer.h"

#include "platform/platform.h"

namespace {

using write_request = int (*)(int handle, const unsigned char* bytes, unsigned n);

// Asks write for the bytes not yet out until all are, or a request puts out none.
unsigned put_all(write_request write, int handle, const unsigned char* bytes, unsigned n)
{
    unsigned done = 0;
    while (done < n) {
        const int put = write(handle, bytes + done, n - done);
        if (put <= 0 || static_cast<unsigned>(put) > n - done) {
            break;
        }
        done += static_cast<unsigned>(put);
    }
    return done;
}

int console_request(int, const unsigned char* bytes, unsigned n)
{
    return console_write(reinterpret_cast<const char*>(bytes), n);
}

} // namespace

int read_fully(int handle, unsigned char* buffer, unsigned want)
{
    unsigned done = 0;
    while (done < want) {
        const int got = file_read(handle, buffer + done, want - done);
        if (got < 0 || static_cast<unsigned>(got) > want - done) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<unsigned>(got);
    }
    return static_cast<int>(done);
}

unsigned write_fully(int handle, const unsigned char* buffer, unsigned n)
{
    return put_all(file_write, handle, buffer, n);
}

void console_write_fully(const char* text, unsigned n)
{
    put_all(console_request, 0, reinterpret_cast<const unsigned char*>(text), n);
}
