#include "read_back.h"

#include <string.h>

#include "platform.h"
#include "transfer.h"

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
        same = read_fully(from, piece, want, &got) && got == want && memcmp(piece, image + done, want) == 0;
        done += want;
    }
    // Nothing was written through it, so how its close goes does not matter.
    if (again >= 0) {
        (void)file_close(again);
    }
    return same ? 1 : 0;
}
