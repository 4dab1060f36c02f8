// A test helper: swaps two names, over and over, until it is killed, so that each name
// names one file and then the other (renameat2 with RENAME_EXCHANGE, atomically). It
// creates the file READY once it has started. The system call is made by its number:
// musl, with which the static build's suite builds this too, has no renameat2().
// usage: swap_names A B READY

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if !defined(RENAME_EXCHANGE)
#define RENAME_EXCHANGE (1 << 1)
#endif

int main(int argc, char** argv)
{
    if (argc < 4) {
        return 2;
    }
    const int ready = open(argv[3], O_WRONLY | O_CREAT, 0644);
    if (ready < 0) {
        return 1;
    }
    close(ready);
    for (;;) {
        if (syscall(SYS_renameat2, AT_FDCWD, argv[1], AT_FDCWD, argv[2], RENAME_EXCHANGE) != 0) {
            return 1;
        }
    }
}
