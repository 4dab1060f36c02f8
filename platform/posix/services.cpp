#include "tool/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#endif

// The tool runs no other program, so no descriptor is opened with O_CLOEXEC: it would
// change nothing but cost a call (musl follows each such open with an fcntl of its own,
// for old kernels).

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
    // Two that <linux/magic.h> does not name.
    const unsigned long configfs_magic = 0x62656570;
    const unsigned long fusectl_magic = 0x65735543;
    static const unsigned long magic[] = {
        PROC_SUPER_MAGIC,     SYSFS_MAGIC,           CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, DEBUGFS_MAGIC,
        TRACEFS_MAGIC,        SECURITYFS_MAGIC,      EFIVARFS_MAGIC,     configfs_magic,      BPF_FS_MAGIC,
        PSTOREFS_MAGIC,       SELINUX_MAGIC,         SMACK_MAGIC,        BINFMTFS_MAGIC,      fusectl_magic,
        RDTGROUP_SUPER_MAGIC, USBDEVICE_SUPER_MAGIC, NSFS_MAGIC,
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

// The errors of a lock where the file system has no locks of that kind (NFS without a
// lock daemon, some FUSE file systems; EINVAL: a kernel that does not know the call).
bool no_locks_here(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// Keeps other runs out of the file until it is closed: flock, else a POSIX record lock on
// the whole file (an open file description's own, else the process's), for file systems
// that have one kind and not the other. False only when another holds the file; where
// there is no lock of either kind the run goes on without one.
bool lock(int fd)
{
    if (retried([=] { return flock(fd, LOCK_EX | LOCK_NB); }) == 0) {
        return true;
    }
    if (!no_locks_here(errno)) {
        return false;
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
#if defined(F_OFD_SETLK)
    if (fcntl(fd, F_OFD_SETLK, &whole) == 0) {
        return true;
    }
    if (!no_locks_here(errno)) {
        return false;
    }
#endif
    // The process's lock ends with the first close of any descriptor of the file, here
    // the read-back's: it keeps others out of the write-back itself.
    return fcntl(fd, F_SETLK, &whole) == 0 || no_locks_here(errno);
}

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

// The folder of name, opened as a folder (which acts on nothing but a folder), for the
// file system the kernel's handles of name's file are read in; -1 where it cannot be.
int open_folder_of(const char* name)
{
    char folder[256];
    unsigned end = 0;
    unsigned length = 0;
    for (; length < sizeof folder - 1 && name[length] != '\0'; ++length) {
        folder[length] = name[length];
        if (name[length] == '/') {
            end = length == 0 ? 1 : length;
        }
    }
    if (end == 0) {
        folder[end++] = '.';
    }
    folder[end] = '\0';
    return retried([&] { return open(folder, O_RDONLY | O_DIRECTORY | O_NOCTTY | O_NONBLOCK); });
}

// Opens the file of descriptor fd again with flags, through /proc/self/fd. no_proc is set
// where there is no /proc (a chroot, a container).
int open_through_proc(int fd, int flags, bool& no_proc)
{
    char link[32];
    descriptor_link(fd, link);
    const int again = retried([&] { return open(link, flags); });
    no_proc = again < 0 && errno == ENOENT;
    return again;
}

// Opens the file of descriptor fd again with flags by the kernel's handle of it, read in
// the file system of mount (a descriptor of a file or folder there that is not O_PATH's):
// this needs a privilege (CAP_DAC_READ_SEARCH) that not every user has, and not every file
// system gives handles. refused is set when the file cannot be had this way.
int open_by_handle(int fd, int mount, int flags, bool& refused)
{
    refused = true;
#if defined(__linux__) && defined(MAX_HANDLE_SZ)
    alignas(struct file_handle) unsigned char room[sizeof(struct file_handle) + MAX_HANDLE_SZ];
    struct file_handle* const handle = reinterpret_cast<struct file_handle*>(room);
    int mount_id;
    handle->handle_bytes = MAX_HANDLE_SZ;
    if (mount < 0 || name_to_handle_at(fd, "", handle, &mount_id, AT_EMPTY_PATH) != 0) {
        return -1;
    }
    int again = retried([&] { return open_by_handle_at(mount, handle, flags); });
    refused = again < 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS);
    // The handle names a file of mount's file system: it must be fd's.
    struct stat a;
    struct stat b;
    if (again >= 0 && (fstat(again, &a) != 0 || fstat(fd, &b) != 0 || !same_file(a, b))) {
        close(again);
        again = -1;
    }
    return again;
#else
    (void)fd;
    (void)mount;
    (void)flags;
    return -1;
#endif
}

// Opens name with flags where it names the file of descriptor like, looked at by name
// just before, and keeps what it opened only when that is still the file: what is not (a
// FIFO swapped in for the file meanwhile) is closed at once, unread. Without a way to
// open a file but by its name, this is the narrowest the window can be made: a FIFO
// swapped in between that look and the open is opened.
int open_checked(const char* name, int flags, int like)
{
    struct stat want;
    struct stat looked;
    struct stat opened;
    if (fstat(like, &want) != 0 || stat(name, &looked) != 0 || !same_file(looked, want)) {
        return -1;
    }
    const int fd = retried([=] { return open(name, flags); });
    if (fd >= 0 && (fstat(fd, &opened) != 0 || !same_file(opened, want))) {
        close(fd);
        return -1;
    }
    return fd;
}

// Opens the file the name names for reading and writing, having looked at it first (it
// must be a writable regular file of no kernel file system). The name is opened with
// O_PATH, which acts on nothing (a FIFO's writer is not let go, a device is not touched),
// and the file looked at is then opened again without its name (open_again): the very
// file, whatever the name has come to name since; where that cannot be had, by its name
// (open_checked).
int open_looked_at(const char* name, bool& missing)
{
    // O_NONBLOCK: should a FIFO be opened after all, the open does not wait; nor does it
    // wait for another program's lease on the file.
    const int flags = O_RDWR | O_NOCTTY | O_NONBLOCK;
#if !defined(O_PATH)
    // Without O_PATH the look is an open for reading, checked as above.
    const int O_PATH = O_RDONLY | O_NOCTTY | O_NONBLOCK;
#endif
    const int path = retried([=] { return open(name, O_PATH); });
    struct stat named;
    if (path < 0) {
        missing = errno == ENOENT;
        return -1;
    }
    missing = false;
    if (fstat(path, &named) != 0 || !writable_regular_file(named) || on_kernel_file_system(path)) {
        close(path);
        return -1;
    }
    // The very file looked at, through /proc; without /proc, by the kernel's handle of
    // it (which wants a descriptor of the file system that is not O_PATH's: the folder's);
    // without the privilege for that, by its name (open_checked).
    bool no_proc = false;
    int fd = open_through_proc(path, flags, no_proc);
    if (no_proc) {
        bool refused = true;
        const int folder = open_folder_of(name);
        fd = open_by_handle(path, folder, flags, refused);
        if (folder >= 0) {
            close(folder);
        }
        if (refused) {
            fd = open_checked(name, flags, path);
        }
    }
    close(path);
    return fd;
}

// The process's signal mask, set and read by the system calls themselves: the C library's
// sigprocmask leaves out the real-time signals it keeps for its own use (32 and 33 in
// glibc, 32 to 34 in musl), whose default action ends the process as any other's does.
#if defined(__linux__)
struct signal_set {
    unsigned char bits[_NSIG / 8];
};
void set_mask(int how, const signal_set* set, signal_set* before)
{
    (void)syscall(SYS_rt_sigprocmask, how, set, before, sizeof(signal_set));
}
bool pending(signal_set& set)
{
    return syscall(SYS_rt_sigpending, &set, sizeof(signal_set)) == 0;
}
void fill(signal_set& set)
{
    memset(set.bits, 0xFF, sizeof set.bits);
}
bool has(const signal_set& set, int sig)
{
    return (set.bits[(sig - 1) / 8] >> ((sig - 1) % 8) & 1) != 0;
}
void add(signal_set& set, int sig)
{
    set.bits[(sig - 1) / 8] = static_cast<unsigned char>(set.bits[(sig - 1) / 8] | 1u << ((sig - 1) % 8));
}
#else
struct signal_set {
    sigset_t set;
};
void set_mask(int how, const signal_set* set, signal_set* before)
{
    (void)sigprocmask(how, set != nullptr ? &set->set : nullptr, before != nullptr ? &before->set : nullptr);
}
bool pending(signal_set& set)
{
    return sigpending(&set.set) == 0;
}
void fill(signal_set& set)
{
    sigfillset(&set.set);
}
bool has(const signal_set& set, int sig)
{
    return sigismember(&set.set, sig) == 1;
}
void add(signal_set& set, int sig)
{
    sigaddset(&set.set, sig);
}
#endif

signal_set mask_before_hold;
bool mask_restored;

// The signals whose default action does not end the process, and those that cannot be
// caught.
bool ends_the_process(int sig)
{
    return sig != SIGKILL && sig != SIGSTOP && sig != SIGCHLD && sig != SIGCONT && sig != SIGTSTP && sig != SIGTTIN &&
           sig != SIGTTOU && sig != SIGURG && sig != SIGWINCH;
}

// Once the file is settled: the first signal that came while it changed, and the first
// that comes again after.
int stop_waited;
volatile sig_atomic_t stop_came;

extern "C" void note_stop(int sig)
{
    if (stop_came == 0) {
        stop_came = sig;
    }
}

// Ends the process as sig would have: sig is given back its default action and sent again,
// and the mask from before the hold comes back.
[[noreturn]] void end_as(int sig)
{
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    (void)sigaction(sig, &plain, nullptr);
    set_mask(SIG_SETMASK, &mask_before_hold, nullptr);
    (void)raise(sig);
    // Not reached: the signal ends the process first.
    _exit(128 + sig); // cppcheck-suppress unreachableCode
}

int console_fd = STDOUT_FILENO;

// True when descriptor fd is the model file: the file of handle, or where it could not be
// opened, the file that name names. Only a regular file can be the model; a terminal or
// pipe costs one call to rule out.
bool is_model(int fd, int handle, const char* name)
{
    struct stat out;
    struct stat file;
    return fstat(fd, &out) == 0 && S_ISREG(out.st_mode) &&
           (handle >= 0 ? fstat(handle, &file) : stat(name, &file)) == 0 && same_file(out, file);
}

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
    int fd = open_looked_at(name, *missing);
    if (fd < 0) {
        return -1;
    }
    if (fd <= STDERR_FILENO) {
        // A standard stream was closed and the file took its number: move it away, or
        // the messages meant for standard output would be written into the model.
        const int moved = fcntl(fd, F_DUPFD, STDERR_FILENO + 1);
        close(fd);
        if (moved < 0) {
            return -1;
        }
        fd = moved;
    }
    // No other run may have the file; the lock lasts until the close. (O_NONBLOCK stays
    // set: reads and writes of a regular file do not heed it.)
    if (!lock(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

int file_read(int handle, unsigned char* buffer, unsigned n)
{
    const int got = retried([=] { return read(handle, buffer, n); });
#if defined(O_DIRECT)
    // A read past the cache wants its offset, size and buffer aligned to the storage's
    // blocks: after a short read they are not, and the rest is read through the cache.
    if (got < 0 && errno == EINVAL) {
        const int flags = fcntl(handle, F_GETFL);
        if (flags >= 0 && (flags & O_DIRECT) != 0 && fcntl(handle, F_SETFL, flags & ~O_DIRECT) == 0) {
            return retried([=] { return read(handle, buffer, n); });
        }
    }
#endif
    return got;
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
    // the file system what it holds rather than showing what was written, where the
    // read-back cannot go past the cache itself. Only advice: its result changes nothing.
    (void)posix_fadvise(handle, 0, 0, POSIX_FADV_DONTNEED);
    return 0;
}

bool file_writes_verified()
{
    return false;
}

int file_reopen(int handle, const char* name)
{
    // Past the cache where the file system allows it (O_DIRECT), so that no page, not
    // even one another program maps, answers for the file; else through the cache.
    const int base = O_RDONLY | O_NOCTTY | O_NONBLOCK;
#if defined(O_DIRECT)
    const int direct = base | O_DIRECT;
#else
    const int direct = base;
#endif
    const int tries[] = {direct, base};
    for (const int flags : tries) {
        bool no_proc = false;
        int again = open_through_proc(handle, flags, no_proc);
        if (no_proc) {
            bool refused = true;
            again = open_by_handle(handle, handle, flags, refused);
            if (refused) {
                again = open_checked(name, flags, handle);
            }
        }
        if (again >= 0 || errno != EINVAL) {
            return again;
        }
    }
    return -1;
}

int file_close(int handle)
{
    // Not repeated on EINTR: on Linux the descriptor is already gone then. Any failure
    // counts: the data may not have been stored.
    return close(handle) == 0 ? 0 : -1;
}

void interrupts_hold()
{
    // Every signal that can wait does: SIGINT, SIGTERM, SIGHUP and SIGQUIT, the others
    // whose default is to end the process (SIGALRM, SIGUSR1, ...) and the real-time ones.
    signal_set all{};
    fill(all);
    set_mask(SIG_BLOCK, &all, &mask_before_hold);
}

void interrupts_file_settled()
{
    // Where no signal came while the file changed (all but always), the mask simply comes
    // back: a signal from here on acts at once, even on a write that waits for a reader.
    signal_set came{};
    if (!pending(came)) {
        fill(came);
    }
    // (A signal the caller blocked is the caller's: it stays as it was.)
    bool any = false;
    for (int s = 1; s < _NSIG; ++s) {
        any = any || (has(came, s) && !has(mask_before_hold, s));
    }
    if (!any) {
        set_mask(SIG_SETMASK, &mask_before_hold, nullptr);
        mask_restored = true;
        return;
    }
    // Those that came wait for the messages: each that would end the process is caught
    // (without SA_RESTART, so that its coming again breaks a write that waits) and noted
    // as it is let in; the C library's own, which cannot be caught, stay blocked and act
    // at the release. Any other signal acts at once.
    struct sigaction catcher {};
    catcher.sa_handler = note_stop;
    sigfillset(&catcher.sa_mask);
    // (A signal that is ignored is never pending, so each of these has its default action.)
    signal_set still = mask_before_hold;
    for (int s = 1; s < _NSIG; ++s) {
        if (has(came, s) && !has(mask_before_hold, s) && ends_the_process(s) && sigaction(s, &catcher, nullptr) != 0) {
            add(still, s); // the C library's own
        }
    }
    set_mask(SIG_SETMASK, &still, nullptr);
    stop_waited = stop_came;
    stop_came = 0;
}

void interrupts_release()
{
    if (stop_came != 0 || stop_waited != 0) {
        end_as(stop_came != 0 ? stop_came : stop_waited);
    }
    if (!mask_restored) {
        // A signal of the C library's that came meanwhile is delivered here and ends the
        // process as it would have.
        set_mask(SIG_SETMASK, &mask_before_hold, nullptr);
    }
}

bool console_is_file(int handle, const char* name)
{
    return is_model(STDOUT_FILENO, handle, name);
}

void console_use_standard_error(int handle, const char* name)
{
    console_fd = is_model(STDERR_FILENO, handle, name) ? -1 : STDERR_FILENO;
}

int console_write(const char* text, unsigned n)
{
    for (;;) {
        // A request to stop that came since the file was settled ends the run here, even
        // one that breaks a write waiting for a reader: the file is whole.
        if (stop_came != 0) {
            end_as(stop_came);
        }
        const ssize_t put = write(console_fd, text, n);
        if (put >= 0 || errno != EINTR) {
            return put < 0 ? -1 : static_cast<int>(put);
        }
    }
}
