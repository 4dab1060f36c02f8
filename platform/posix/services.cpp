#include "tool/platform.h"

#include "tool/read_back.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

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

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True for a file of the kernel's own file systems: regular files to stat, but what they
// hold are the system's settings and state, and writing one back acts on the system.
bool on_kernel_file_system(int fd)
{
#if defined(__linux__)
    static const unsigned long magic[] = {
        0x9fa0,     // proc
        0x62656572, // sysfs
        0x27e0eb,   // cgroup
        0x63677270, // cgroup2
        0x64626720, // debugfs
        0x74726163, // tracefs
        0x73636673, // securityfs
        0xde5e81e4, // efivarfs
        0x62656570, // configfs
        0xcafe4a11, // bpf
        0x6165676c, // pstore
        0xf97cff8c, // selinuxfs
        0x43415d53, // smackfs
        0x42494e4d, // binfmt_misc
        0x65735543, // fusectl
        0x7655821,  // resctrl
        0x9fa2,     // usbdevfs
        0x6e736673, // nsfs
    };
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0) {
        return true;
    }
    // A loop, not std::find: the static build has the C library alone.
    for (const unsigned long m : magic) {
        if (static_cast<unsigned long>(fs.f_type) == m) { // cppcheck-suppress useStlAlgorithm
            return true;
        }
    }
    return false;
#else
    (void)fd;
    return false;
#endif
}

// The lock fails this way where the file system has no locks at all (NFS without a lock
// daemon, some FUSE file systems): the run goes on without one. Only another holder
// (EWOULDBLOCK) keeps the file from the run.
bool file_system_has_no_locks(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

// Opens the file the name names for reading and writing, having looked at it first, and
// sets named to what was looked at. On Linux the name is opened with O_PATH, which acts
// on nothing (a FIFO's writer is not let go, a device is not touched), and only a file
// found to be a writable regular file is then opened, through /proc/self/fd: the very
// file looked at, whatever the name has come to name since. Without O_PATH or /proc the
// name is looked at with stat and then opened by name (the caller checks it again).
// /proc/self/fd/N: the file that descriptor fd has, whatever its name has come to name.
void descriptor_link(int fd, char (&link)[32])
{
    const char head[] = "/proc/self/fd/";
    char* end = link;
    for (const char* h = head; *h != '\0'; ++h) {
        *end++ = *h;
    }
    char digits[12];
    char* d = digits;
    for (int v = fd; v != 0 || d == digits; v /= 10) {
        *d++ = static_cast<char>('0' + v % 10);
    }
    while (d != digits) {
        *end++ = *--d;
    }
    *end = '\0';
}

int open_looked_at(const char* name, struct stat& named, bool& missing)
{
    // O_NONBLOCK: should a FIFO be opened after all, the open does not wait; nor does it
    // wait for another program's lease on the file.
    const int flags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
#if defined(O_PATH)
    const int path = retried([=] { return open(name, O_PATH | O_CLOEXEC); });
    if (path < 0) {
        missing = errno == ENOENT;
        return -1;
    }
    missing = false;
    if (fstat(path, &named) != 0 || !writable_regular_file(named) || on_kernel_file_system(path)) {
        close(path);
        return -1;
    }
    char link[32];
    descriptor_link(path, link);
    const int reopened = retried([&] { return open(link, flags); });
    const int error = errno;
    close(path);
    if (reopened >= 0 || error != ENOENT) {
        return reopened;
    }
#endif
    if (stat(name, &named) != 0) {
        missing = errno == ENOENT;
        return -1;
    }
    missing = false;
    if (!writable_regular_file(named)) {
        return -1;
    }
    const int fd = retried([=] { return open(name, flags); });
    if (fd >= 0 && on_kernel_file_system(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

sigset_t mask_before_hold;
int console_fd = STDOUT_FILENO;

} // namespace

bool console_crlf()
{
    return false;
}

bool console_is_terminal()
{
    return isatty(console_fd) != 0;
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
    (void)signal(SIGPIPE, SIG_IGN);
}

int file_open(const char* name, bool* missing)
{
    struct stat named;
    int fd = open_looked_at(name, named, *missing);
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
    if (fstat(fd, &opened) != 0 || !writable_regular_file(opened) || !same_file(opened, named) ||
        fcntl(fd, F_SETFL, 0) != 0 ||
        (retried([=] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0 && !file_system_has_no_locks(errno))) {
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
    if (retried([=] { return fdatasync(handle); }) != 0) {
        return -1;
    }
    // The stored pages are dropped from the cache, so that reading the file again asks
    // the file system what it holds rather than showing what was written. Only advice:
    // its result changes nothing.
    (void)posix_fadvise(handle, 0, 0, POSIX_FADV_DONTNEED);
    return 0;
}

int file_holds(int handle, const unsigned char* image, unsigned n)
{
    return read_back(handle, image, n);
}

int file_reopen(int handle)
{
    char link[32];
    descriptor_link(handle, link);
    return retried([&] { return open(link, O_RDONLY | O_NOCTTY | O_CLOEXEC); });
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

bool console_is_file(const char* name)
{
    // Only a regular file can be the model; a terminal or pipe costs one call to rule out.
    struct stat out;
    struct stat file;
    return fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) && stat(name, &file) == 0 && same_file(out, file);
}

void console_use_standard_error(const char* name)
{
    struct stat err;
    struct stat file;
    const bool error_is_file = fstat(STDERR_FILENO, &err) == 0 && stat(name, &file) == 0 && same_file(err, file);
    console_fd = error_is_file ? -1 : STDERR_FILENO;
}

int console_write(const char* text, unsigned n)
{
    return retried([=] { return write(console_fd, text, n); });
}
