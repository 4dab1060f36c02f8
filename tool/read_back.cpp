#include "read_back.h"

#include <stdint.h>

#include "platform.h"
#include "transfer.h"

// The pieces are read into a buffer aligned to their size, and each read asks for a whole
// piece, so that a platform may read past every cache (Linux's O_DIRECT asks both).
enum { piece_size = 4096 };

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

bool read_back(int handle, const char* name, const unsigned char* image, unsigned n)
{
    // On the stack: MS-DOS, whose system checks its own writes, never comes here, and its
    // program keeps no room for it.
    unsigned char room[2 * piece_size];
    unsigned char* const piece = room + (piece_size - (uintptr_t)room % piece_size) % piece_size;
    const int again = file_reopen(handle, name);
    bool same = again >= 0;
    unsigned done;
    for (done = 0; same && done < n;) {
        const unsigned want = n - done < (unsigned)piece_size ? n - done : (unsigned)piece_size;
        unsigned got;
        same = read_at_least(again, piece, piece_size, want, &got) && got >= want &&
               same_bytes(piece, image + done, want);
        done += want;
    }
    // Nothing was written through it, so how its close goes does not matter.
    if (again >= 0) {
        (void)file_close(again);
    }
    return same;
}
