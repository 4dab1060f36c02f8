// Windows services: files through Win32 handles, and standard output through the Win32
// console or file calls.

#include "platform/platform.h"

#include <windows.h>

namespace {

// The code page of the message tables and of the names as the tool shows them.
constexpr UINT console_code_page = 932;

HANDLE standard_output;
bool output_is_console;

// Set by the console's control handler, which Windows runs on a thread of its own.
volatile LONG interrupt_came;

HANDLE handle_of(int handle)
{
    return LongToHandle(handle);
}

// Devices (CON, NUL, COM1, ...) are found under any folder and extension; Windows tells
// by making the full path \\.\NAME.
bool is_device_name(const char* name)
{
    char full[MAX_PATH + 8];
    const DWORD length = GetFullPathNameA(name, sizeof full, full, nullptr);
    return length > 4 && length < sizeof full && full[0] == '\\' && full[1] == '\\' && full[2] == '.' &&
           full[3] == '\\';
}

constexpr DWORD not_a_model_file = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY;

BOOL WINAPI hold_interrupt(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        InterlockedExchange(&interrupt_came, 1);
        return TRUE;
    }
    return FALSE;
}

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

int file_open(const char* name, bool& missing)
{
    // The name is looked at first, so that a device is never opened. The read-only
    // attribute refuses the file even to an administrator.
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return -1;
    }
    missing = false;
    if ((attributes & not_a_model_file) != 0 || is_device_name(name)) {
        return -1;
    }
    // Others may read the file meanwhile, but not write it: another run's open fails.
    const HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return -1;
    }
    // The file opened must still be a writable disk file.
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file) != FILE_TYPE_DISK || GetFileInformationByHandle(file, &info) == 0 ||
        (info.dwFileAttributes & not_a_model_file) != 0) {
        CloseHandle(file);
        return -1;
    }
    // Kernel handles have 32 significant bits, so they travel as an int.
    return HandleToLong(file);
}

int file_read(int handle, unsigned char* buffer, unsigned n)
{
    DWORD got;
    return ReadFile(handle_of(handle), buffer, n, &got, nullptr) != 0 ? static_cast<int>(got) : -1;
}

int file_rewind(int handle)
{
    LARGE_INTEGER start{};
    LARGE_INTEGER now;
    return SetFilePointerEx(handle_of(handle), start, &now, FILE_BEGIN) != 0 && now.QuadPart == 0 ? 0 : -1;
}

int file_write(int handle, const unsigned char* buffer, unsigned n)
{
    DWORD put;
    return WriteFile(handle_of(handle), buffer, n, &put, nullptr) != 0 ? static_cast<int>(put) : -1;
}

int file_flush(int handle)
{
    return FlushFileBuffers(handle_of(handle)) != 0 ? 0 : -1;
}

int file_close(int handle)
{
    return CloseHandle(handle_of(handle)) != 0 ? 0 : -1;
}

void interrupts_hold()
{
    SetConsoleCtrlHandler(hold_interrupt, TRUE);
}

void interrupts_release()
{
    SetConsoleCtrlHandler(hold_interrupt, FALSE);
    if (InterlockedCompareExchange(&interrupt_came, 0, 0) != 0) {
        // As Windows ends a process on Ctrl+C.
        ExitProcess(STATUS_CONTROL_C_EXIT);
    }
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
