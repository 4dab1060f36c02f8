#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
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

// A regular file with at least one write permission bit. Root may write a file that has
// none, but such a file was made read-only on purpose and is left alone.
bool writable_regular_file(const struct stat& st)
{
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

sigset_t mask_before_hold;

} // namespace

bool console_crlf()
{
    return false;
}

bool console_is_terminal()
{
    return isatty(STDOUT_FILENO) != 0;
}

bool file_names_case_sensitive()
{
    return true;
}

void platform_start()
{
    // A closed pipe on standard output must not kill the run between its file operations;
    // the write fails instead and the run goes on to its proper end and status.
    // Should it fail there is nothing better to do than to go on.
    (void)std::signal(SIGPIPE, SIG_IGN);
}

int file_open(const char* name, bool& missing)
{
    // The name is looked at first, so that a FIFO or a device is never opened: opening
    // one can act on it (a tape rewinds; a writer blocked on a FIFO is let go).
    struct stat named;
    if (stat(name, &named) != 0) {
        missing = errno == ENOENT;
        return -1;
    }
    missing = false;
    if (!writable_regular_file(named)) {
        return -1;
    }
    // O_NONBLOCK: should a FIFO have taken the file's place since, the open does not wait.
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
    // The file opened must be the one looked at, still a writable regular file; and no
    // other run may have it. The lock lasts until the close.
    // Of the status flags only O_NONBLOCK was set; F_SETFL leaves the access mode alone.
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !writable_regular_file(opened) || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino || fcntl(fd, F_SETFL, 0) != 0 ||
        retried([=] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
        close(fd);
        return -1;
    }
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

int file_flush(int handle)
{
    return retried([=] { return fdatasync(handle); }) == 0 ? 0 : -1;
}

int file_close(int handle)
{
    // Not repeated on EINTR: on Linux the descriptor is already gone then. Any failure
    // counts: the data may not have been stored.
    return close(handle) == 0 ? 0 : -1;
}

void interrupts_hold()
{
    // Every signal that can wait does: SIGINT, SIGTERM, SIGHUP and SIGQUIT, and the others
    // whose default is to end the process (SIGALRM, SIGUSR1, ...).
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &mask_before_hold);
}

void interrupts_release()
{
    // A signal that came meanwhile is delivered here and ends the process as it would have.
    sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

int console_write(const char* text, unsigned n)
{
    return retried([=] { return write(STDOUT_FILENO, text, n); });
}
