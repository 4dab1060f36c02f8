// A small FUSE file system for the end-to-end tests that behaves as some network and
// virtual file systems do. It holds in memory the files of a seed folder, flat, with
// their modification times (reported as all three of their times), and treats the files
// of these kinds specially (a file's kind is its name up to the first '-' or '.', so that
// ZERO.3d and ZERO-CASE1.3d are both of the kind ZERO.3d):
//   ZERO.3d   reports a size of 0 while it holds data (its reads bypass the page cache,
//             as they do on such file systems);
//   CLOSE.3d  accepts writes, then rejects them when the handle that made them is
//             closed (as NFS and SMB report a failed write only then);
//   PARTIAL.3d   stores the first 20,000 bytes of the first write that goes past them,
//             then fails it with EIO (as a network file system fails on its second chunk);
//   BROKEN.3d    the same, and then fails every write without storing a byte (a device
//             that fails for good);
//   NOLOCK.3d    has no locks: flock and fcntl's record locks fail with ENOLCK (NFS
//             without its lock daemon);
//   DROPS.3d     reports every write done and stores none, and lets the kernel keep its
//             pages cached from one open to the next (as network file systems do): only
//             pages dropped from the cache, or a read past it, show what it holds;
//   READERR.3d   fails every read through a handle opened for writing with EIO, as a
//             failing drive fails the tool's reads (its reads bypass the page cache;
//             Wine's server reads a file's first bytes through a handle of its own, and
//             the tests read the file back through another);
//   NODIRECT.3d  refuses an open that asks to read past the cache (O_DIRECT: EINVAL), as
//             some file systems do;
//   CACHED.3d    both: drops its writes, keeps its pages cached and refuses O_DIRECT, so
//             that only pages dropped from the cache show what it holds;
//   FSYNC.3d  accepts writes and fails the first flush to storage (fsync) with EIO, as a
//             drive that cannot store them; later flushes succeed;
//   PRIVATE.3d   keeps each handle's writes to that handle: reads through it see them,
//             reads through any other the file as it was; flushes report them stored, and
//             they are dropped when the handle is closed (as a file system that caches
//             per open file and loses the cache); its reads bypass the page cache;
//   SLOW.3d   takes its time over each write and flush to storage, as a slow network
//             drive does: at the first write it creates the file that TESTFS_MARK names
//             (when set); each of those calls waits TESTFS_SLOW_MS milliseconds (2,000
//             unless set);
//   LATE.3d   the same over each read that follows a write (the tool's read-back), and
//             not over writes and flushes; its reads bypass the page cache.
// usage: testfs SEED MOUNTPOINT [FUSE options]

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

struct node {
    std::vector<char> bytes;
    timespec time{};
    bool failed_once = false;
    bool written = false;
};

std::map<std::string, node> files;
// The open handles (each open's own number, in fh) that have written, and those opened
// for writing.
std::map<uint64_t, bool> handle_wrote;
std::map<uint64_t, bool> writable_handle;
// PRIVATE.3d as each of its handles that wrote sees it.
std::map<uint64_t, std::vector<char>> private_bytes;
uint64_t last_handle = 0;

node* find(const char* path)
{
    if (path[0] != '/') {
        return nullptr;
    }
    const auto f = files.find(path + 1);
    return f == files.end() ? nullptr : &f->second;
}

// True when the file at path is of the kind named (a name such as "ZERO.3d"): its name
// is that name, or starts with the part of it before the full stop and a '-'.
bool is_kind(const char* path, const char* kind)
{
    if (path[0] != '/') {
        return false;
    }
    const char* name = path + 1;
    const std::size_t stem = std::strcspn(kind, ".");
    return std::strcmp(name, kind) == 0 || (std::strncmp(name, kind, stem) == 0 && name[stem] == '-');
}

// The kinds whose writes are reported done and never stored.
bool drops(const char* path)
{
    return is_kind(path, "DROPS.3d") || is_kind(path, "CACHED.3d");
}

bool reports_no_size(const char* path)
{
    return is_kind(path, "ZERO.3d");
}

bool is_private(const char* path)
{
    return is_kind(path, "PRIVATE.3d");
}

bool is_late(const char* path)
{
    return is_kind(path, "LATE.3d");
}

int fs_getattr(const char* path, struct stat* st, fuse_file_info*)
{
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    const node* n = find(path);
    if (n == nullptr) {
        return -ENOENT;
    }
    st->st_mode = S_IFREG | 0644;
    st->st_nlink = 1;
    st->st_size = reports_no_size(path) ? 0 : static_cast<off_t>(n->bytes.size());
    st->st_atim = st->st_mtim = st->st_ctim = n->time;
    return 0;
}

int fs_readdir(const char* path, void* out, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    if (std::strcmp(path, "/") != 0) {
        return -ENOENT;
    }
    fill(out, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(out, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    for (const auto& f : files) {
        fill(out, f.first.c_str(), nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    }
    return 0;
}

int fs_open(const char* path, fuse_file_info* fi)
{
    node* n = find(path);
    if (n == nullptr) {
        return -ENOENT;
    }
    if ((is_kind(path, "NODIRECT.3d") || is_kind(path, "CACHED.3d")) && (fi->flags & O_DIRECT) != 0) {
        return -EINVAL;
    }
    fi->fh = ++last_handle;
    writable_handle[fi->fh] = (fi->flags & O_ACCMODE) != O_RDONLY;
    if (drops(path)) {
        fi->keep_cache = 1;
    }
    if (reports_no_size(path) || is_private(path) || is_late(path) || is_kind(path, "READERR.3d")) {
        fi->direct_io = 1;
    }
    return 0;
}

void take_time();

int fs_read(const char* path, char* buffer, size_t size, off_t at, fuse_file_info* fi)
{
    const node* n = find(path);
    if (n == nullptr) {
        return -ENOENT;
    }
    if (is_kind(path, "READERR.3d") && writable_handle[fi->fh]) {
        return -EIO;
    }
    if (is_late(path) && n->written) {
        take_time();
    }
    const auto own = private_bytes.find(fi->fh);
    const std::vector<char>& bytes = is_private(path) && own != private_bytes.end() ? own->second : n->bytes;
    const auto length = static_cast<off_t>(bytes.size());
    if (at >= length) {
        return 0;
    }
    const size_t count = std::min(size, static_cast<size_t>(length - at));
    std::memcpy(buffer, bytes.data() + at, count);
    return static_cast<int>(count);
}

void take_time()
{
    if (const char* mark = std::getenv("TESTFS_MARK")) {
        const int fd = open(mark, O_WRONLY | O_CREAT, 0644);
        if (fd >= 0) {
            close(fd);
        }
    }
    const char* ms = std::getenv("TESTFS_SLOW_MS");
    const long wait = ms != nullptr ? std::strtol(ms, nullptr, 10) : 2000;
    timespec t{wait / 1000, (wait % 1000) * 1000000};
    nanosleep(&t, nullptr);
}

int fs_write(const char* path, const char* buffer, size_t size, off_t at, fuse_file_info* fi)
{
    node* n = find(path);
    if (n == nullptr) {
        return -ENOENT;
    }
    if (is_kind(path, "SLOW.3d")) {
        take_time();
    }
    if (drops(path)) {
        return static_cast<int>(size);
    }
    constexpr off_t part = 20000;
    const bool broken = is_kind(path, "BROKEN.3d");
    if (broken && n->failed_once) {
        return -EIO;
    }
    if ((broken || is_kind(path, "PARTIAL.3d")) && !n->failed_once && at + static_cast<off_t>(size) > part) {
        n->failed_once = true;
        if (at < part && n->bytes.size() >= static_cast<size_t>(part)) {
            std::memcpy(n->bytes.data() + at, buffer, static_cast<size_t>(part - at));
        }
        return -EIO;
    }
    std::vector<char>& bytes = is_private(path) ? private_bytes.emplace(fi->fh, n->bytes).first->second : n->bytes;
    if (bytes.size() < static_cast<size_t>(at) + size) {
        bytes.resize(static_cast<size_t>(at) + size);
    }
    std::memcpy(bytes.data() + at, buffer, size);
    handle_wrote[fi->fh] = true;
    n->written = true;
    return static_cast<int>(size);
}

int fs_truncate(const char* path, off_t size, fuse_file_info*)
{
    node* n = find(path);
    if (n == nullptr) {
        return -ENOENT;
    }
    n->bytes.resize(static_cast<size_t>(size));
    return 0;
}

int fs_flush(const char* path, fuse_file_info* fi)
{
    return is_kind(path, "CLOSE.3d") && handle_wrote[fi->fh] ? -EIO : 0;
}

// With this, flock on any file of the file system is this file system's: the others
// lock nothing, which these tests do not need.
int fs_flock(const char* path, fuse_file_info*, int)
{
    return is_kind(path, "NOLOCK.3d") ? -ENOLCK : 0;
}

// The same for record locks.
int fs_lock(const char* path, fuse_file_info*, int, struct flock*)
{
    return is_kind(path, "NOLOCK.3d") ? -ENOLCK : 0;
}

int fs_fsync(const char* path, int, fuse_file_info*)
{
    if (is_kind(path, "SLOW.3d")) {
        take_time();
    }
    node* n = find(path);
    if (n != nullptr && is_kind(path, "FSYNC.3d") && !n->failed_once) {
        n->failed_once = true;
        return -EIO;
    }
    return 0;
}

int fs_release(const char*, fuse_file_info* fi)
{
    private_bytes.erase(fi->fh);
    return 0;
}

// Loads the regular files of the seed folder.
bool load(const char* seed)
{
    DIR* dir = opendir(seed);
    if (dir == nullptr) {
        return false;
    }
    while (const dirent* e = readdir(dir)) {
        const std::string path = std::string(seed) + "/" + e->d_name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        const int fd = open(path.c_str(), O_RDONLY);
        std::vector<char> bytes(static_cast<size_t>(st.st_size));
        const bool whole = fd >= 0 && read(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        if (fd >= 0) {
            close(fd);
        }
        if (whole) {
            files[e->d_name].bytes = std::move(bytes);
            files[e->d_name].time = st.st_mtim;
        }
    }
    closedir(dir);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || !load(argv[1])) {
        return 2;
    }
    fuse_operations ops{};
    ops.getattr = fs_getattr;
    ops.readdir = fs_readdir;
    ops.open = fs_open;
    ops.read = fs_read;
    ops.write = fs_write;
    ops.truncate = fs_truncate;
    ops.flush = fs_flush;
    ops.fsync = fs_fsync;
    ops.flock = fs_flock;
    ops.lock = fs_lock;
    ops.release = fs_release;
    // The rest of the command line, without the seed folder, is FUSE's.
    std::vector<char*> args{argv[0]};
    for (int i = 2; i < argc; ++i) {
        args.push_back(argv[i]);
    }
    return fuse_main(static_cast<int>(args.size()), args.data(), &ops, nullptr);
}
