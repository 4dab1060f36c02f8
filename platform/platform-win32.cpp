// Windows services: files through the C runtime's integer handles in binary mode, and
// standard output through the Win32 console or file calls.

#include "platform.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace {

// The code page of the message tables and of the names as the tool shows them.
constexpr UINT console_code_page = 932;

HANDLE standard_output;
bool output_is_console;

} // namespace

bool console_crlf()
{
    return true;
}

void platform_start()
{
    standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    output_is_console = standard_output != nullptr && standard_output != INVALID_HANDLE_VALUE &&
                        GetConsoleMode(standard_output, &mode) != 0;
}

int file_open(const char* name, unsigned long& size)
{
    const int fd = _open(name, _O_RDWR | _O_BINARY);
    if (fd < 0) {
        return -1;
    }
    // Devices (CON, NUL, COM1, ...) open under any name and extension; only disk files
    // are model files.
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        _close(fd);
        return -1;
    }
    size = static_cast<unsigned long>(st.st_size);
    return fd;
}

int file_read(int handle, unsigned char* buffer, unsigned n)
{
    return _read(handle, buffer, n);
}

int file_rewind(int handle)
{
    return _lseeki64(handle, 0, SEEK_SET) == 0 ? 0 : -1;
}

int file_write(int handle, const unsigned char* buffer, unsigned n)
{
    return _write(handle, buffer, n);
}

void file_close(int handle)
{
    _close(handle);
}

int console_write(const char* text, unsigned n)
{
    if (n == 0) {
        return 0;
    }
    if (output_is_console) {
        // A console shows UTF-16 right whatever its code page: convert from code page 932.
        wchar_t wide[1024];
        const int count = MultiByteToWideChar(console_code_page, 0, text, static_cast<int>(n), wide,
                                              sizeof wide / sizeof wide[0]);
        DWORD written;
        if (count <= 0 || WriteConsoleW(standard_output, wide, static_cast<DWORD>(count), &written, nullptr) == 0) {
            return -1;
        }
        return static_cast<int>(n);
    }
    // Redirected: the code page 932 bytes as they are.
    DWORD written;
    if (WriteFile(standard_output, text, n, &written, nullptr) == 0) {
        return -1;
    }
    return static_cast<int>(written);
}
