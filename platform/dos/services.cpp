// MS-DOS services through INT 21h: the model file and standard output.

#include "platform/platform.h"

#include "dos.h"

namespace {

// DOS version, major * 256 + minor, as function 30h reports it.
std::uint16_t dos_version;

// Read (3Fh) or write (40h) of n bytes at p.
int dos_transfer(std::uint16_t function, int handle, const void* p, unsigned n)
{
    dos_regs r{static_cast<std::uint16_t>(function << 8), static_cast<std::uint16_t>(handle),
               static_cast<std::uint16_t>(n), near_ptr(p)};
    return dos(r) ? r.ax : -1;
}

// The standard DOS device names, which DOS finds in any folder and under any extension.
// A driver may add more; those are caught once open.
constexpr char device_names[] = "CON\0PRN\0AUX\0NUL\0COM1\0COM2\0COM3\0COM4\0LPT1\0LPT2\0LPT3\0CLOCK$\0";

bool is_device_name(const char* name)
{
    const char* base = name;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') {
            base = p + 1;
        }
    }
    for (const char* device = device_names; *device != '\0';) {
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

} // namespace

bool console_crlf()
{
    return true;
}

// DOS shows a name's bytes as they are, as it always has.
bool console_is_terminal()
{
    return false;
}

bool file_names_case_sensitive()
{
    return false;
}

void platform_start()
{
    dos_regs r{0x3000, 0, 0, 0};
    dos(r);
    dos_version = static_cast<std::uint16_t>((r.ax & 0xFF) << 8 | r.ax >> 8);
    // DOS's own handler asks "Abort, Retry, Ignore, Fail?": Ignore makes a failed write
    // look done, Abort ends the run with none of its messages. For the whole run INT 24h
    // is the tool's (see dos.h); DOS puts its vector back when the program ends. Before
    // 3.0 there is no Fail, and the user's answer stands.
    if (dos_version >= 0x300) {
        dos_regs h{0x2524, 0, 0, near_ptr(reinterpret_cast<const void*>(dos_critical_handler))};
        dos(h);
    }
}

int file_open(const char* name, bool* missing)
{
    // A device is refused by its name, before it is opened. (A directory, a volume label
    // or a read-only file DOS itself will not open for writing.)
    *missing = false;
    if (is_device_name(name)) {
        return -1;
    }
    // 3Dh with access mode 2, read and write; it neither creates nor truncates. From DOS
    // 3.0 on, sharing mode 2 denies other programs write access where SHARE is loaded.
    dos_regs r{static_cast<std::uint16_t>(dos_version >= 0x300 ? 0x3D22 : 0x3D02), 0, 0, near_ptr(name)};
    if (!dos(r)) {
        *missing = r.ax == 2 || r.ax == 3; // file or path not found
        return -1;
    }
    const int handle = r.ax;
    // 4400h: device information; bit 7 set means a device, such as one a driver added.
    dos_regs info{0x4400, static_cast<std::uint16_t>(handle), 0, 0};
    if (!dos(info) || (info.dx & 0x80) != 0) {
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
    dos_regs r{0x4200, static_cast<std::uint16_t>(handle), 0, 0};
    return dos(r) && (r.ax | r.dx) == 0 ? 0 : -1;
}

int file_write(int handle, const unsigned char* buffer, unsigned n)
{
    // A write of 0 bytes would truncate the file here: never ask for one.
    return n == 0 ? 0 : dos_transfer(0x40, handle, buffer, n);
}

int file_flush(int handle)
{
    dos_regs r{0x6800, static_cast<std::uint16_t>(handle), 0, 0};
    if (dos_version >= 0x31E) {
        // 68h: commit file, DOS 3.30 and later.
        return dos(r) ? 0 : -1;
    }
    // Earlier: closing a duplicate of the handle writes the file's buffers out.
    r.ax = 0x4500;
    return dos(r) ? file_close(r.ax) : -1;
}

// DOS checks every write itself where the user asks for it (VERIFY ON); reading the
// file again would double the time on a floppy.
int file_holds(int, const unsigned char*, unsigned)
{
    return -1;
}

int file_reopen(int)
{
    return -1;
}

int file_close(int handle)
{
    dos_regs r{0x3E00, static_cast<std::uint16_t>(handle), 0, 0};
    return dos(r) ? 0 : -1;
}

// From the hold on, INT 23h is the tool's own handler (see dos.h). DOS puts its own
// vector back when the program ends.
void interrupts_hold()
{
    dos_regs r{0x2523, 0, 0, near_ptr(reinterpret_cast<const void*>(dos_break_handler))};
    dos(r);
}

void interrupts_release()
{
    if (dos_break_pending != 0) {
        // The run is over; the interrupt ends the program as a failed run ends.
        dos_exit(1);
    }
}

// A model redirected into itself is not told apart on DOS.
bool console_is_file(const char*)
{
    return false;
}

void console_use_standard_error(const char*) {}

int console_write(const char* text, unsigned n)
{
    return dos_transfer(0x40, 1, text, n);
}
