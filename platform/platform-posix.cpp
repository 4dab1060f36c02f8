#include "platform.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Repeats a call that a signal interrupted; any other failure is -1.
template <typename Call>
int retried(Call call)
{
    ssize_t result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result < 0 ? -1 : static_cast<int>(result);
}

} // namespace

bool console_crlf()
{
    return false;
}

void platform_start()
{
    // A closed pipe on standard output must not kill the run between its file operations;
    // the write fails instead and the run goes on to its proper end and status.
    // Should it fail there is nothing better to do than to go on.
    (void)std::signal(SIGPIPE, SIG_IGN);
}

int file_open(const char* name, unsigned long& size)
{
    // O_NONBLOCK keeps a FIFO from holding the open; it is cleared once the file is
    // known to be a regular file.
    int fd = retried([=] { return open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0) {
        return -1;
    }
    if (fd <= STDERR_FILENO) {
        // A standard stream was closed and the file took its number: move it away, or
        // the messages meant for standard output would be written into the model.
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(fd);
        if (moved < 0) {
            return -1;
        }
        fd = moved;
    }
    struct stat st;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    size = static_cast<unsigned long>(st.st_size);
    return fd;
}

int file_read(int handle, unsigned char* buffer, unsigned n)
{
    return retried([=] { return read(handle, buffer, n); });
}

int file_rewind(int handle)
{
    return lseek(handle, 0, SEEK_SET) == 0 ? 0 : -1;
}

int file_write(int handle, const unsigned char* buffer, unsigned n)
{
    return retried([=] { return write(handle, buffer, n); });
}

void file_close(int handle)
{
    close(handle);
}

int console_write(const char* text, unsigned n)
{
    return retried([=] { return write(STDOUT_FILENO, text, n); });
}
