// A fault shim for the end-to-end tests: loaded with LD_PRELOAD, it stands between fcw
// and the C library and makes the calls on one model file (and on standard output) fail,
// fall short, be interrupted or go slowly, as the file systems and pipes of real machines
// do. FCW_FAULTS holds its plan, words separated by blanks (the [shim] section of
// tests/faults.txt maps the shared fault cases to them):
//
//   path=NAME       the model file, as fcw names it (no fault touches another file; the
//                   file is known also when opened again through /proc/self/fd)
//   eintr           every call fails once with EINTR before it is let through
//   short=K         each read and write of the file moves at most K bytes
//   stdout_short=K  each write to standard output moves at most K bytes
//   space=K,ERR     the file cannot grow past offset K: a write goes as far as K, then
//                   fails with ERR (ENOSPC or EIO)
//   broken=K,ERR    once K bytes in all were written, every write fails with ERR
//   stores=K,ERR    the first write that reaches past offset K stores the bytes up to K,
//                   then fails with ERR all the same (as a network file system may)
//   drop_writes=N   the first N writes of the file report every byte written and store
//                   none
//   no_read_back    once the file was written, its reads are answered from what was
//                   written, without asking the system (to measure what reading back
//                   costs)
//   flush_fail=N    the first N calls of fdatasync or fsync fail with EIO
//   no_flush        fdatasync and fsync succeed without asking the system (to measure
//                   what a flush costs)
//   close_fail      the close fails with EIO (after closing the file)
//   read_fail       the first read of the file fails with EIO
//   slow=MS         each write of the file waits MS milliseconds first
//   read_delay=MS   each read of the file waits MS milliseconds first
//   mark=PATH       PATH is created when the first write of the file starts
//   no_flock        flock fails with ENOLCK, as on a file system that has no such locks
//                   (record locks, fcntl's, still work)
//   no_locks        the same, and fcntl's record locks fail with ENOLCK too
//   no_ofd          fcntl's F_OFD_SETLK fails with EINVAL, as on a kernel before 3.15
//   rewind_fail     the first move of the file to its start fails with EIO
//   statfs_fail     asking what file system a file is on (fstatfs) fails with EIO

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

struct plan {
    char path[512] = {};
    char mark[512] = {};
    long short_io = 0;
    long stdout_short = 0;
    long space = -1;
    long broken = -1;
    long stores = -1;
    long drop_writes = 0;
    long flush_fail = 0;
    long slow_ms = 0;
    long read_delay_ms = 0;
    int space_errno = ENOSPC;
    int broken_errno = EIO;
    int stores_errno = EIO;
    bool read = false;
    bool eintr = false;
    bool no_read_back = false;
    bool no_flush = false;
    bool close_fail = false;
    bool read_fail = false;
    bool no_flock = false;
    bool no_locks = false;
    bool no_ofd = false;
    bool statfs_fail = false;
    bool rewind_fail = false;
};

plan faults;
int model_fd = -1;
int model_path_fd = -1; // the model opened with O_PATH, to be opened again through /proc
char model_link[32];    // /proc/self/fd/N for it
int check_fd = -1;      // the model opened once more, to read the write-back again
long check_at = 0;      // its offset, for no_read_back
// What was written, by offset, for no_read_back; the file's offset as the shim follows it.
char written_image[65536];
long written_end = -1;
long shadow_at = 0;
long written_total = 0;
bool marked = false;
enum call_kind { k_open, k_read, k_write, k_flush, k_lock, k_stdout, k_kinds };
// Per kind of call: true when the next call is to be let through after an EINTR.
bool let_through[k_kinds] = {};

template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int errno_named(const char* s)
{
    return std::strncmp(s, "EIO", 3) == 0 ? EIO : ENOSPC;
}

void copy_word(char* to, std::size_t room, const char* from)
{
    std::size_t i = 0;
    for (; i + 1 < room && from[i] != '\0' && from[i] != ' '; ++i) {
        to[i] = from[i];
    }
    to[i] = '\0';
}

const plan& the_plan()
{
    if (faults.read) {
        return faults;
    }
    faults.read = true;
    const char* s = std::getenv("FCW_FAULTS");
    while (s != nullptr && *s != '\0') {
        const char* value = std::strchr(s, '=');
        const char* end = std::strchr(s, ' ');
        if (value != nullptr && (end == nullptr || value < end)) {
            ++value;
        } else {
            value = "";
        }
        auto is = [&](const char* word) { return std::strncmp(s, word, std::strlen(word)) == 0; };
        // K,ERR: the count, and the error when this word names one.
        auto limit = [&](long& count, int& error) {
            count = std::strtol(value, nullptr, 10);
            const char* comma = std::strchr(value, ',');
            if (comma != nullptr && (end == nullptr || comma < end)) {
                error = errno_named(comma + 1);
            }
        };
        if (is("path=")) {
            copy_word(faults.path, sizeof faults.path, value);
        } else if (is("eintr")) {
            faults.eintr = true;
        } else if (is("short=")) {
            faults.short_io = std::strtol(value, nullptr, 10);
        } else if (is("stdout_short=")) {
            faults.stdout_short = std::strtol(value, nullptr, 10);
        } else if (is("space=")) {
            limit(faults.space, faults.space_errno);
        } else if (is("broken=")) {
            limit(faults.broken, faults.broken_errno);
        } else if (is("stores=")) {
            limit(faults.stores, faults.stores_errno);
        } else if (is("drop_writes=")) {
            faults.drop_writes = std::strtol(value, nullptr, 10);
        } else if (is("no_read_back")) {
            faults.no_read_back = true;
        } else if (is("flush_fail=")) {
            faults.flush_fail = std::strtol(value, nullptr, 10);
        } else if (is("no_flush")) {
            faults.no_flush = true;
        } else if (is("close_fail")) {
            faults.close_fail = true;
        } else if (is("read_fail")) {
            faults.read_fail = true;
        } else if (is("slow=")) {
            faults.slow_ms = std::strtol(value, nullptr, 10);
        } else if (is("read_delay=")) {
            faults.read_delay_ms = std::strtol(value, nullptr, 10);
        } else if (is("mark=")) {
            copy_word(faults.mark, sizeof faults.mark, value);
        } else if (is("no_flock")) {
            faults.no_flock = true;
        } else if (is("rewind_fail")) {
            faults.rewind_fail = true;
        } else if (is("no_ofd")) {
            faults.no_ofd = true;
        } else if (is("statfs_fail")) {
            faults.statfs_fail = true;
        } else if (is("no_locks")) {
            faults.no_flock = true;
            faults.no_locks = true;
        }
        s = end == nullptr ? nullptr : end + 1;
    }
    return faults;
}

// True when this call is to fail with EINTR: every other call of a kind, the first one.
bool interrupted(call_kind kind)
{
    if (!the_plan().eintr) {
        return false;
    }
    let_through[kind] = !let_through[kind];
    if (let_through[kind]) {
        errno = EINTR;
        return true;
    }
    return false;
}

void wait_ms(long ms)
{
    if (ms > 0) {
        timespec t{ms / 1000, (ms % 1000) * 1000000};
        nanosleep(&t, nullptr);
    }
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    const bool named = the_plan().path[0] != '\0' && std::strcmp(path, faults.path) == 0;
    const bool model = named || (model_path_fd >= 0 && std::strcmp(path, model_link) == 0);
    // "/proc/self/fd/" and an int take at most 25 bytes: the links always fit.
    char check_link[32];
    static_cast<void>(std::snprintf(check_link, sizeof check_link, "/proc/self/fd/%d", model_fd));
    if (model_fd >= 0 && std::strcmp(path, check_link) == 0) {
        const int fd = next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
        check_fd = fd;
        check_at = 0;
        return fd;
    }
    // Without /proc the read-back opens the model by its name, for reading.
    if (named && model_fd >= 0 && (flags & (O_PATH | O_ACCMODE)) == O_RDONLY) {
        const int fd = next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
        check_fd = fd;
        check_at = 0;
        return fd;
    }
    if (model && (flags & O_PATH) == 0 && interrupted(k_open)) {
        return -1;
    }
    const int fd = next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
    if (model && fd >= 0) {
        if ((flags & O_PATH) != 0) {
            model_path_fd = fd;
            static_cast<void>(std::snprintf(model_link, sizeof model_link, "/proc/self/fd/%d", fd));
        } else {
            model_fd = fd;
        }
    }
    return fd;
}

ssize_t read(int fd, void* buffer, size_t n)
{
    if (fd == model_fd || fd == check_fd) {
        if (interrupted(k_read)) {
            return -1;
        }
        wait_ms(faults.read_delay_ms);
        if (faults.read_fail) {
            faults.read_fail = false;
            errno = EIO;
            return -1;
        }
        if (faults.short_io > 0 && n > static_cast<size_t>(faults.short_io)) {
            n = static_cast<size_t>(faults.short_io);
        }
        if (faults.no_read_back && written_end >= 0) {
            long& at = fd == check_fd ? check_at : shadow_at;
            const long left = written_end - at;
            const size_t got = left <= 0 ? 0 : std::min(n, static_cast<size_t>(left));
            std::memcpy(buffer, written_image + at, got);
            at += static_cast<long>(got);
            return static_cast<ssize_t>(got);
        }
    }
    return next<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, n);
}

ssize_t write(int fd, const void* buffer, size_t n)
{
    const auto real_write = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (fd == STDOUT_FILENO && fd != model_fd) {
        if (interrupted(k_stdout)) {
            return -1;
        }
        if (the_plan().stdout_short > 0 && n > static_cast<size_t>(faults.stdout_short)) {
            n = static_cast<size_t>(faults.stdout_short);
        }
        return real_write(fd, buffer, n);
    }
    if (fd != model_fd) {
        return real_write(fd, buffer, n);
    }
    if (interrupted(k_write)) {
        return -1;
    }
    if (faults.mark[0] != '\0' && !marked) {
        marked = true;
        const int m = next<int (*)(const char*, int, ...)>("open")(faults.mark, O_WRONLY | O_CREAT, 0644);
        if (m >= 0) {
            close(m);
        }
    }
    wait_ms(faults.slow_ms);
    if (faults.short_io > 0 && n > static_cast<size_t>(faults.short_io)) {
        n = static_cast<size_t>(faults.short_io);
    }
    if (faults.broken >= 0 && written_total + static_cast<long>(n) > faults.broken) {
        n = static_cast<size_t>(faults.broken - written_total);
        if (n == 0) {
            errno = faults.broken_errno;
            return -1;
        }
    }
    if (faults.space >= 0) {
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (at + static_cast<off_t>(n) > faults.space) {
            n = at >= faults.space ? 0 : static_cast<size_t>(faults.space - at);
            if (n == 0) {
                errno = faults.space_errno;
                return -1;
            }
        }
    }
    if (faults.drop_writes > 0) {
        --faults.drop_writes;
        return static_cast<ssize_t>(n);
    }
    if (faults.stores >= 0) {
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (at + static_cast<off_t>(n) > faults.stores) {
            const size_t part = at >= faults.stores ? 0 : static_cast<size_t>(faults.stores - at);
            faults.stores = -1;
            if (part > 0) {
                real_write(fd, buffer, part);
            }
            errno = faults.stores_errno;
            return -1;
        }
    }
    if (faults.no_read_back) {
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (at >= 0 && at + static_cast<off_t>(n) <= static_cast<off_t>(sizeof written_image)) {
            std::memcpy(written_image + at, buffer, n);
            written_end = std::max(written_end, static_cast<long>(at + static_cast<off_t>(n)));
        }
    }
    const ssize_t put = real_write(fd, buffer, n);
    if (put > 0) {
        written_total += put;
    }
    return put;
}

off_t lseek(int fd, off_t offset, int whence)
{
    if (fd == model_fd && offset == 0 && whence == SEEK_SET && the_plan().rewind_fail) {
        faults.rewind_fail = false;
        errno = EIO;
        return -1;
    }
    const off_t at = next<off_t (*)(int, off_t, int)>("lseek")(fd, offset, whence);
    if (fd == model_fd && at >= 0) {
        shadow_at = static_cast<long>(at);
    }
    return at;
}

namespace {
int flush_call(const char* name, int fd)
{
    if (fd == model_fd) {
        if (interrupted(k_flush)) {
            return -1;
        }
        if (faults.flush_fail > 0) {
            --faults.flush_fail;
            errno = EIO;
            return -1;
        }
        if (faults.no_flush) {
            return 0;
        }
    }
    return next<int (*)(int)>(name)(fd);
}
} // namespace

int fdatasync(int fd)
{
    return flush_call("fdatasync", fd);
}

int fsync(int fd)
{
    return flush_call("fsync", fd);
}

// fcw asks this of the file it looked at alone, before it opens the model.
int fstatfs(int fd, struct statfs* buffer)
{
    if (the_plan().statfs_fail) {
        errno = EIO;
        return -1;
    }
    return next<int (*)(int, struct statfs*)>("fstatfs")(fd, buffer);
}

int fstatfs64(int fd, struct statfs64* buffer)
{
    if (the_plan().statfs_fail) {
        errno = EIO;
        return -1;
    }
    return next<int (*)(int, struct statfs64*)>("fstatfs64")(fd, buffer);
}

int flock(int fd, int operation)
{
    if (fd == model_fd && interrupted(k_lock)) {
        return -1;
    }
    if (fd == model_fd && the_plan().no_flock) {
        errno = ENOLCK;
        return -1;
    }
    return next<int (*)(int, int)>("flock")(fd, operation);
}

// Without /proc the model and the read-back's handle may be opened by the kernel's handle
// of the file.
int open_by_handle_at(int mount, struct file_handle* handle, int flags)
{
    const int fd = next<int (*)(int, struct file_handle*, int)>("open_by_handle_at")(mount, handle, flags);
    if (fd >= 0 && model_fd >= 0) {
        check_fd = fd;
        check_at = 0;
    } else if (fd >= 0 && model_path_fd >= 0) {
        model_fd = fd;
    }
    return fd;
}

namespace {
bool record_lock(int cmd)
{
#if defined(F_OFD_SETLK)
    if (cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW) {
        return true;
    }
#endif
    return cmd == F_SETLK || cmd == F_SETLKW;
}

// fcntl's third argument is a pointer for the lock commands, else an int (or none).
bool takes_pointer(int cmd)
{
    return record_lock(cmd) || cmd == F_GETLK
#if defined(F_OFD_GETLK)
           || cmd == F_OFD_GETLK
#endif
        ;
}

int fcntl_call(const char* name, int fd, int cmd, va_list ap)
{
    const auto real = next<int (*)(int, int, ...)>(name);
    if (takes_pointer(cmd)) {
        void* lock = va_arg(ap, void*);
        if (fd == model_fd && the_plan().no_locks && record_lock(cmd)) {
            errno = ENOLCK;
            return -1;
        }
#if defined(F_OFD_SETLK)
        if (fd == model_fd && faults.no_ofd && (cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW)) {
            errno = EINVAL;
            return -1;
        }
#endif
        return real(fd, cmd, lock);
    }
    return real(fd, cmd, va_arg(ap, int));
}
} // namespace

int fcntl(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    const int result = fcntl_call("fcntl", fd, cmd, ap);
    va_end(ap);
    return result;
}

int fcntl64(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    const int result = fcntl_call("fcntl64", fd, cmd, ap);
    va_end(ap);
    return result;
}

int close(int fd)
{
    const int result = next<int (*)(int)>("close")(fd);
    if (fd == model_path_fd) {
        model_path_fd = -1;
    }
    if (fd == check_fd) {
        check_fd = -1;
    }
    if (fd == model_fd && fd >= 0) {
        model_fd = -1;
        if (faults.close_fail) {
            errno = EIO;
            return -1;
        }
    }
    return result;
}

} // extern "C"
