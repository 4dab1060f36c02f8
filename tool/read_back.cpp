#include "read_back.h"

#include "platform.h"
#include "transfer.h"

// Whether a and b hold the same n bytes. Not memcmp, which some C libraries (musl, that
// the static Linux build links) compare a byte at a time with: with no early way out
// (which a sound read-back never takes) the compiler turns this into vector code.
static bool same_bytes(const unsigned char* a, const unsigned char* b, unsigned n)
{
    unsigned char diff = 0;
    unsigned i;
    for (i = 0; i < n; ++i) {
        diff = (unsigned char)(diff | (a[i] ^ b[i]));
    }
    return diff == 0;
}

int read_back(int handle, const unsigned char* image, unsigned n)
{
    static unsigned char piece[4096];
    const int again = file_reopen(handle);
    const int from = again >= 0 ? again : handle;
    bool same = again >= 0 || file_rewind(handle) == 0;
    unsigned done;
    for (done = 0; same && done < n;) {
        const unsigned want = n - done < sizeof piece ? n - done : (unsigned)sizeof piece;
        unsigned got;
        same = read_fully(from, piece, want, &got) && got == want && same_bytes(piece, image + done, want);
        done += want;
    }
    // Nothing was written through it, so how its close goes does not matter.
    if (again >= 0) {
        (void)file_close(again);
    }
    return same ? 1 : 0;
}
