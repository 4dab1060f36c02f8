// MS-DOS services through INT 21h: the model file and standard output.

#include "tool/platform.h"

#include "dos.h"

// DOS version, major * 256 + minor, as function 30h reports it.
static uint16_t dos_version;

// A call that takes AX and BX only (a handle, mostly): CX and DX 0.
static bool call_ax_bx(uint16_t ax, uint16_t bx)
{
    return dos_call(ax, bx, 0, 0);
}

// Read (3Fh) or write (40h) of n bytes at p. A request is at most 32,767 bytes, so that
// its count is an int; the tool's loops ask again for the rest.
static int dos_transfer(uint16_t function, int handle, const void* p, unsigned n)
{
    const uint16_t count = (uint16_t)(n > 0x7FFF ? 0x7FFF : n);
    return dos_call((uint16_t)(function << 8), (uint16_t)handle, count, NEAR_PTR(p)) ? (int)dos_answer.ax : -1;
}

// The standard DOS device names, which DOS finds in any folder and under any extension.
// A driver may add more; those are caught once open.
static const char device_names[] = "CON\0PRN\0AUX\0NUL\0COM1\0COM2\0COM3\0COM4\0LPT1\0LPT2\0LPT3\0CLOCK$\0";

static bool is_device_name(const char* name)
{
    FCW_REGISTER const char* a;
    FCW_REGISTER const char* device;
    const char* base = name;
    char c;
    for (a = name; *a != '\0'; ++a) {
        if (*a == '\\' || *a == '/' || *a == ':') {
            base = a + 1;
        }
    }
    for (device = device_names; *device != '\0';) {
        // Compared without case, up to the extension.
        for (a = base; *device != '\0'; ++a, ++device) {
            c = *a;
            if (c >= 'a' && c <= 'z') {
                c = (char)(c - ('a' - 'A'));
            }
            if (c != *device) {
                break;
            }
        }
        if (*device == '\0' && (*a == '\0' || *a == '.')) {
            return true;
        }
        while (*device++ != '\0') {
        }
    }
    return false;
}

uint16_t dos_device_info(uint16_t handle)
{
    return call_ax_bx(0x4400, handle) ? dos_answer.dx : 0x80;
}

bool console_crlf(void)
{
    return true;
}

// DOS shows a name's bytes as they are, as it always has.
bool console_is_terminal(void)
{
    return false;
}

bool file_names_case_sensitive(void)
{
    return false;
}

void platform_start(void)
{
    call_ax_bx(0x3000, 0);
    dos_version = (uint16_t)(dos_answer.ax << 8 | dos_answer.ax >> 8);
    // DOS's own handler asks "Abort, Retry, Ignore, Fail?": Ignore makes a failed write
    // look done, Abort ends the run with none of its messages. For the whole run INT 24h
    // is the tool's; DOS puts its vector back when the program ends. Before 3.0 there is
    // no Fail, and the user's answer stands.
    if (dos_version >= 0x300) {
        dos_call(0x2524, 0, 0, NEAR_PTR(dos_critical_handler));
    }
}

int file_open(const char* name, bool* missing)
{
    int handle;
    // A device is refused by its name, before it is opened. (A directory, a volume label
    // or a read-only file DOS itself will not open for writing.)
    *missing = false;
    if (is_device_name(name)) {
        return -1;
    }
    // 3Dh with access mode 2, read and write; it neither creates nor truncates. From DOS
    // 3.0 on, sharing mode 2 denies other programs write access where SHARE is loaded.
    if (!dos_call(dos_version >= 0x300 ? 0x3D22 : 0x3D02, 0, 0, NEAR_PTR(name))) {
        *missing = dos_answer.ax == 2 || dos_answer.ax == 3; // file or path not found
        return -1;
    }
    handle = (int)dos_answer.ax;
    // A device, such as one a driver added, or a handle DOS cannot tell about.
    if ((dos_device_info((uint16_t)handle) & 0x80) != 0) {
        (void)file_close(handle);
        return -1;
    }
    return handle;
}

int file_read(int handle, unsigned char* buffer, unsigned n)
{
    return dos_transfer(0x3F, handle, buffer, n);
}

int file_rewind(int handle)
{
    // 4200h: to offset CX:DX = 0 from the start; the new offset comes back in DX:AX.
    return call_ax_bx(0x4200, (uint16_t)handle) && (dos_answer.ax | dos_answer.dx) == 0 ? 0 : -1;
}

int file_write(int handle, const unsigned char* buffer, unsigned n)
{
    // A write of 0 bytes would truncate the file here: never ask for one.
    return n == 0 ? 0 : dos_transfer(0x40, handle, buffer, n);
}

int file_flush(int handle)
{
    if (dos_version >= 0x31E) {
        // 68h: commit file, DOS 3.30 and later.
        return call_ax_bx(0x6800, (uint16_t)handle) ? 0 : -1;
    }
    // Earlier: closing a duplicate of the handle writes the file's buffers out.
    return call_ax_bx(0x4500, (uint16_t)handle) ? file_close((int)dos_answer.ax) : -1;
}

// DOS checks every write itself where the user asks for it (VERIFY ON); reading the
// file again would double the time on a floppy, and come from DOS's own buffers.
bool file_writes_verified(void)
{
    return true;
}

int file_reopen(int handle, const char* name)
{
    (void)handle;
    (void)name;
    return -1;
}

int file_close(int handle)
{
    return call_ax_bx(0x3E00, (uint16_t)handle) ? 0 : -1;
}

// From the hold on, INT 23h is the tool's own handler (see dos.h). DOS puts its own
// vector back when the program ends.
void interrupts_hold(void)
{
    dos_call(0x2523, 0, 0, NEAR_PTR(dos_break_handler));
}

// DOS's standard output never waits for a reader: a Ctrl+C after the write-back waits
// for the messages as one during it does.
void interrupts_file_settled(void) {}

void interrupts_release(void)
{
    if (dos_break_pending != 0) {
        // The run is over; the interrupt ends the program as a failed run ends.
        dos_exit(1);
    }
}

// Where the messages go: standard output (1), standard error (2), or nowhere (-1).
int dos_console_handle = 1;

// How the tool tells two files apart where DOS gives no file identity: what DOS keeps of
// a file in its directory entry, its time, date and size (low word, high word), in the
// order of a find's answer, then the drive (0 for A:).
enum { look_time, look_date, look_size, look_size_high, look_drive, look_words };
typedef uint16_t file_look[look_words];

// A find's answer (4Eh, 4Fh) is 43 bytes; the time, date and size of the file found are
// at byte 22, in the order of a file_look.
enum { found_words = 22, found_look = 11 };

// What look_at learnt of a handle.
enum { not_a_disk_file, looked_at, not_told };

// The drive of the file of handle (bits 0-5 of 4400h's answer), its size (4202h, from
// its position, which 4201h tells and 4200h puts back) and its date and time (5700h).
static int look_at(uint16_t handle, file_look look)
{
    const uint16_t info = dos_device_info(handle);
    uint16_t high;
    uint16_t low;
    if ((info & 0x80) != 0) {
        return not_a_disk_file;
    }
    look[look_drive] = info & 0x3F;
    if (!call_ax_bx(0x4201, handle)) {
        return not_told;
    }
    high = dos_answer.dx;
    low = dos_answer.ax;
    if (!call_ax_bx(0x4202, handle)) {
        return not_told;
    }
    look[look_size] = dos_answer.ax;
    look[look_size_high] = dos_answer.dx;
    if (!dos_call(0x4200, handle, high, low) || !call_ax_bx(0x5700, handle)) {
        return not_told;
    }
    look[look_time] = dos_answer.cx;
    look[look_date] = dos_answer.dx;
    return looked_at;
}

// Whether the first n words of two looks are the same.
static bool same_look(const uint16_t* a, const uint16_t* b, int n)
{
    while (n-- > 0) {
        if (*a++ != *b++) {
            return false;
        }
    }
    return true;
}

// Whether the file of a standard handle may be the model: a file of a disk with the
// model's size, date and time, on its drive (of the file of handle; or where it could not
// be opened, of any file the name finds, on any drive). A copy of the model that kept its
// time is taken for it too, and so is a file that DOS tells too little of: such a false
// match only sends the messages to standard error.
static bool may_be_model(uint16_t standard, int handle, const char* name)
{
    file_look out;
    file_look model;
    uint16_t found[found_words];
    bool more;
    const int seen = look_at(standard, out);
    if (seen != looked_at) {
        return seen == not_told;
    }
    if (handle >= 0) {
        return look_at((uint16_t)handle, model) != looked_at || same_look(out, model, look_words);
    }
    // 1Ah: the finds answer into found (by default DOS writes over the command tail).
    dos_call(0x1A00, 0, 0, NEAR_PTR(found));
    for (more = dos_call(0x4E00, 0, 0, NEAR_PTR(name)); more; more = call_ax_bx(0x4F00, 0)) {
        if (same_look(out, found + found_look, look_drive)) {
            return true;
        }
    }
    return false;
}

bool console_is_file(int handle, const char* name)
{
    return may_be_model(1, handle, name);
}

void console_use_standard_error(int handle, const char* name)
{
    dos_console_handle = may_be_model(2, handle, name) ? -1 : 2;
}

int console_write(const char* text, unsigned n)
{
    return dos_console_handle < 0 ? -1 : dos_transfer(0x40, dos_console_handle, text, n);
}
