// A test helper: maps a file into memory, reads every page of it, creates the file READY
// and holds the mapping until it is killed, as another program that has the file open
// in memory does. Pages a process maps stay in the cache whatever other programs advise.
// usage: map_file FILE READY

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) {
        return 1;
    }
    const auto size = static_cast<size_t>(st.st_size);
    auto* const bytes = static_cast<volatile unsigned char*>(mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0));
    if (bytes == MAP_FAILED) {
        return 1;
    }
    unsigned sum = 0;
    for (size_t i = 0; i < size; i += 512) {
        sum += bytes[i];
    }
    const int ready = open(argv[2], O_WRONLY | O_CREAT, 0644);
    if (ready < 0) {
        return 1;
    }
    close(ready);
    for (;;) {
        pause();
    }
    return static_cast<int>(sum & 1);
}
