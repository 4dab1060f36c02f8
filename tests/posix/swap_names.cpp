// A test helper: swaps two names, over and over, until it is killed, so that each name
// names one file and then the other (renameat2 with RENAME_EXCHANGE, atomically). It
// creates the file READY once it has started.
// usage: swap_names A B READY

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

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
        if (renameat2(AT_FDCWD, argv[1], AT_FDCWD, argv[2], RENAME_EXCHANGE) != 0) {
            return 1;
        }
    }
}
