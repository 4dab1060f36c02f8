// MS-DOS services through INT 21h: the model file and standard output.

#include "tool/platform.h"

#include "dos.h"

// DOS version, major * 256 + minor, as function 30h reports it.
static uint16_t dos_version;

static bool call(dos_regs* r, uint16_t ax, uint16_t bx, uint16_t dx)
{
    r->ax = ax;
    r->bx = bx;
    r->cx = 0;
    r->dx = dx;
    return dos_call(r);
}

// Read (3Fh) or write (40h) of n bytes at p. A request is at most 32,767 bytes, so that
// its count is an int; the tool's loops ask again for the rest.
static int dos_transfer(uint16_t function, int handle, const void* p, unsigned n)
{
    dos_regs r;
    r.ax = (uint16_t)(function << 8);
    r.bx = (uint16_t)handle;
    r.cx = (uint16_t)(n > 0x7FFF ? 0x7FFF : n);
    r.dx = near_ptr(p);
    return dos_call(&r) ? (int)r.ax : -1;
}

// The standard DOS device names, which DOS finds in any folder and under any extension.
// A driver may add more; those are caught once open.
static const char device_names[] = "CON\0PRN\0AUX\0NUL\0COM1\0COM2\0COM3\0COM4\0LPT1\0LPT2\0LPT3\0CLOCK$\0";

static bool is_device_name(const char* name)
{
    const char* base = name;
    const char* p;
    const char* device;
    for (p = name; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') {
            base = p + 1;
        }
    }
    for (device = device_names; *device != '\0';) {
        const char* a = base;
        // Compared without case, up to the extension.
        while (*device != '\0' && (*a >= 'a' && *a <= 'z' ? *a - ('a' - 'A') : *a) == *device) {
            ++a;
            ++device;
        }
        if (*device == '\0' && (*a == '\0' || *a == '.')) {
            return true;
        }
        while (*device++ != '\0') {
        }
    }
    return false;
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
    dos_regs r;
    call(&r, 0x3000, 0, 0);
    dos_version = (uint16_t)((r.ax & 0xFF) << 8 | r.ax >> 8);
    // DOS's own handler asks "Abort, Retry, Ignore, Fail?": Ignore makes a failed write
    // look done, Abort ends the run with none of its messages. For the whole run INT 24h
    // is the tool's; DOS puts its vector back when the program ends. Before 3.0 there is
    // no Fail, and the user's answer stands.
    if (dos_version >= 0x300) {
        call(&r, 0x2524, 0, near_ptr(dos_critical_handler));
    }
}

int file_open(const char* name, bool* missing)
{
    dos_regs r;
    int handle;
    // A device is refused by its name, before it is opened. (A directory, a volume label
    // or a read-only file DOS itself will not open for writing.)
    *missing = false;
    if (is_device_name(name)) {
        return -1;
    }
    // 3Dh with access mode 2, read and write; it neither creates nor truncates. From DOS
    // 3.0 on, sharing mode 2 denies other programs write access where SHARE is loaded.
    if (!call(&r, dos_version >= 0x300 ? 0x3D22 : 0x3D02, 0, near_ptr(name))) {
        *missing = r.ax == 2 || r.ax == 3; // file or path not found
        return -1;
    }
    handle = (int)r.ax;
    // 4400h: device information; bit 7 set means a device, such as one a driver added.
    if (!call(&r, 0x4400, (uint16_t)handle, 0) || (r.dx & 0x80) != 0) {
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
    dos_regs r;
    return call(&r, 0x4200, (uint16_t)handle, 0) && (r.ax | r.dx) == 0 ? 0 : -1;
}

int file_write(int handle, const unsigned char* buffer, unsigned n)
{
    // A write of 0 bytes would truncate the file here: never ask for one.
    return n == 0 ? 0 : dos_transfer(0x40, handle, buffer, n);
}

int file_flush(int handle)
{
    dos_regs r;
    if (dos_version >= 0x31E) {
        // 68h: commit file, DOS 3.30 and later.
        return call(&r, 0x6800, (uint16_t)handle, 0) ? 0 : -1;
    }
    // Earlier: closing a duplicate of the handle writes the file's buffers out.
    return call(&r, 0x4500, (uint16_t)handle, 0) ? file_close((int)r.ax) : -1;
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
    dos_regs r;
    return call(&r, 0x3E00, (uint16_t)handle, 0) ? 0 : -1;
}

// From the hold on, INT 23h is the tool's own handler (see dos.h). DOS puts its own
// vector back when the program ends.
void interrupts_hold(void)
{
    dos_regs r;
    call(&r, 0x2523, 0, near_ptr(dos_break_handler));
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

// A model redirected into itself is not told apart on DOS.
bool console_is_file(int handle, const char* name)
{
    (void)handle;
    (void)name;
    return false;
}

void console_use_standard_error(int handle, const char* name)
{
    (void)handle;
    (void)name;
}

int console_write(const char* text, unsigned n)
{
    return dos_transfer(0x40, 1, text, n);
}
