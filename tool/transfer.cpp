#include "transfer.h"

#include "platform/platform.h"

namespace {

// request(done) asks for the bytes from offset done on and returns its count or -1.
template <typename Request>
unsigned put_all(unsigned n, Request request)
{
    unsigned done = 0;
    while (done < n) {
        const int put = request(done);
        if (put <= 0 || static_cast<unsigned>(put) > n - done) {
            break;
        }
        done += static_cast<unsigned>(put);
    }
    return done;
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
    return put_all(n, [=](unsigned done) { return file_write(handle, buffer + done, n - done); });
}

void console_write_fully(const char* text, unsigned n)
{
    put_all(n, [=](unsigned done) { return console_write(text + done, n - done); });
}
