// Windows services: files through Win32 handles and their wide (UTF-16) names, standard
// output through the console or file calls. The tool's text is UTF-8 (WTF-8 for names):
// a console gets it as UTF-16 and shows every character; a file or pipe gets it in code
// page 932, the encoding of Japanese Windows, where each character 932 lacks is a '?'.

#include "tool/platform.h"

#include <windows.h>

#include "wide.h"

namespace {

HANDLE standard_output;
bool output_is_console;

// Set by the console's control handler, which Windows runs on a thread of its own.
volatile LONG interrupt_came;
// Set by interrupts_file_settled, once the file is in its last form.
volatile LONG file_settled;
// Set by interrupts_release, when the messages are out; the handler waits for it.
HANDLE write_back_over;

HANDLE handle_of(int handle)
{
    return LongToHandle(handle);
}

// The name as UTF-16: a name of 255 bytes is at most 255 units.
bool wide_name(const char* name, wchar_t (&wide)[256])
{
    std::size_t length = 0;
    while (name[length] != '\0') {
        ++length;
    }
    std::size_t used = 0;
    const std::size_t units = utf16_from_wtf8(name, length, reinterpret_cast<char16_t*>(wide),
                                              sizeof wide / sizeof wide[0] - 1, used);
    wide[units] = L'\0';
    return used == length;
}

// Devices (CON, NUL, COM1, ...) are found under any folder and extension; Windows tells
// by making the full path \\.\NAME.
bool is_device_name(const wchar_t* name)
{
    wchar_t full[MAX_PATH + 8];
    const DWORD length = GetFullPathNameW(name, sizeof full / sizeof full[0], full, nullptr);
    return length > 4 && length < sizeof full / sizeof full[0] && full[0] == L'\\' && full[1] == L'\\' &&
           full[2] == L'.' && full[3] == L'\\';
}

constexpr DWORD not_a_model_file = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY;

BOOL WINAPI hold_interrupt(DWORD event)
{
    // Once the file is settled, a new request ends the run at once, even while a message
    // waits for standard output (a pipe nobody reads): the file is whole.
    if (InterlockedCompareExchange(&file_settled, 0, 0) != 0 &&
        (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT ||
         event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)) {
        ExitProcess(STATUS_CONTROL_C_EXIT);
    }
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        InterlockedExchange(&interrupt_came, 1);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // Windows ends the process once the handler returns, whatever it returns, so it
        // waits for the write-back. Windows gives it about 5 s for a close (more for the
        // others) and then ends the process anyway; a shorter wait of its own would only
        // cut the write-back shorter. Then it ends the process with Ctrl+C's status, as
        // Windows would at its return (Wine would not end it).
        InterlockedExchange(&interrupt_came, 1);
        WaitForSingleObject(write_back_over, INFINITE);
        ExitProcess(STATUS_CONTROL_C_EXIT);
    default:
        return FALSE;
    }
}

// Writes UTF-16 units to standard output as it is: a console, or a file or pipe.
bool put_wide(const wchar_t* text, int count)
{
    DWORD written;
    if (output_is_console) {
        return WriteConsoleW(standard_output, text, static_cast<DWORD>(count), &written, nullptr) != 0;
    }
    // Two bytes at most for each unit; no look-alikes, '?' for what 932 lacks.
    char bytes[2 * 256];
    const int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text, count, bytes, sizeof bytes, "?", nullptr);
    return n > 0 && WriteFile(standard_output, bytes, static_cast<DWORD>(n), &written, nullptr) != 0 &&
           written == static_cast<DWORD>(n);
}

// What file a handle is: its volume's serial number, its number there, and its times.
struct file_identity {
    ULONGLONG volume;
    ULONGLONG index;
    FILE_BASIC_INFO times;
};

bool identify(HANDLE handle, file_identity& out)
{
    BY_HANDLE_FILE_INFORMATION info;
    FILE_ID_INFO id;
    if (GetFileInformationByHandle(handle, &info) != 0) {
        out.volume = info.dwVolumeSerialNumber;
        out.index = (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    } else if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) != 0) {
        // Wine makes the standard handles from its Unix descriptors, with no name, and
        // the call above fails for them; this one gives their number (and 0 for the volume).
        out.volume = id.VolumeSerialNumber;
        out.index = 0;
        for (unsigned k = 0; k < sizeof out.index; ++k) {
            out.index |= ULONGLONG{id.FileId.Identifier[k]} << (8 * k);
        }
    } else {
        return false;
    }
    return GetFileInformationByHandleEx(handle, FileBasicInfo, &out.times, sizeof out.times) != 0;
}

bool same_file(const file_identity& a, const file_identity& b)
{
    // A serial number of 0 tells no volume: Wine gives it where it cannot tell one (its
    // standard handles, FUSE drives). There the times stand in for the volume: a file of
    // the same number on another drive was made and written at times of its own. (Not
    // the time of the last change of its entry, which a rename of the file sets.)
    const bool same_volume = a.volume != 0 && b.volume != 0
                                 ? a.volume == b.volume
                                 : a.times.CreationTime.QuadPart == b.times.CreationTime.QuadPart &&
                                       a.times.LastWriteTime.QuadPart == b.times.LastWriteTime.QuadPart;
    return same_volume && a.index == b.index;
}

// True when standard handle is the model file: the file of model, or where it could
// not be opened (model -1), the file that name names.
bool is_model(HANDLE handle, int model, const char* name)
{
    file_identity a;
    wchar_t wide[256];
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !identify(handle, a)) {
        return false;
    }
    if (model >= 0) {
        file_identity b;
        return identify(handle_of(model), b) && same_file(a, b);
    }
    if (!wide_name(name, wide) || is_device_name(wide)) {
        return false;
    }
    // Opened for no access at all, and sharing everything: only to ask what file it is.
    const HANDLE file = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    file_identity b;
    const bool same = identify(file, b) && same_file(a, b);
    CloseHandle(file);
    return same;
}

void use_output(HANDLE handle)
{
    DWORD mode;
    standard_output = handle;
    output_is_console = standard_output != nullptr && standard_output != INVALID_HANDLE_VALUE &&
                        GetConsoleMode(standard_output, &mode) != 0;
}

} // namespace

bool console_crlf()
{
    return true;
}

bool console_is_terminal()
{
    return output_is_console;
}

bool file_names_case_sensitive()
{
    return false;
}

void platform_start()
{
    use_output(GetStdHandle(STD_OUTPUT_HANDLE));
}

int file_open(const char* name, bool* missing)
{
    *missing = false;
    wchar_t wide[256];
    if (!wide_name(name, wide)) {
        return -1;
    }
    // The name is looked at first, so that a device is never opened. The read-only
    // attribute refuses the file even to an administrator.
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return -1;
    }
    if ((attributes & not_a_model_file) != 0 || is_device_name(wide)) {
        return -1;
    }
    // Others may read the file meanwhile, but not write it: another run's open fails.
    const HANDLE file = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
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

bool file_writes_verified()
{
    return false;
}

int file_reopen(int handle, const char*)
{
    // Sharing writes with the tool's own handle, which has the file open for writing.
    const HANDLE again = ReOpenFile(handle_of(handle), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
    return again == INVALID_HANDLE_VALUE ? -1 : HandleToLong(again);
}

int file_close(int handle)
{
    return CloseHandle(handle_of(handle)) != 0 ? 0 : -1;
}

void interrupts_hold()
{
    write_back_over = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(hold_interrupt, TRUE);
}

void interrupts_file_settled()
{
    InterlockedExchange(&file_settled, 1);
}

void interrupts_release()
{
    // A waiting handler is let go first: the handlers run under the lock that removing
    // one takes.
    SetEvent(write_back_over);
    SetConsoleCtrlHandler(hold_interrupt, FALSE);
    if (InterlockedCompareExchange(&interrupt_came, 0, 0) != 0) {
        // As Windows ends a process on Ctrl+C.
        ExitProcess(STATUS_CONTROL_C_EXIT);
    }
}

bool console_is_file(int handle, const char* name)
{
    return is_model(standard_output, handle, name);
}

void console_use_standard_error(int handle, const char* name)
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    use_output(is_model(error, handle, name) ? INVALID_HANDLE_VALUE : error);
}

int console_write(const char* text, unsigned n)
{
    // Whole characters only: a sequence that the end of the bytes cuts off is kept and
    // finished with the first bytes of the next call.
    static char carried[4];
    static unsigned carried_count = 0;
    unsigned taken = 0;
    while (carried_count != 0 && taken < n) {
        carried[carried_count++] = text[taken++];
        wchar_t one[2];
        std::size_t used = 0;
        const std::size_t units = utf16_from_wtf8(carried, carried_count, reinterpret_cast<char16_t*>(one), 2, used);
        if (units != 0) {
            // The character is whole (or shown to be no character, U+FFFD); bytes after
            // it go back to the text.
            taken -= static_cast<unsigned>(carried_count - used);
            carried_count = 0;
            if (!put_wide(one, static_cast<int>(units))) {
                return -1;
            }
        } else if (carried_count == sizeof carried) {
            carried_count = 0;
        }
    }
    while (taken < n) {
        wchar_t wide[256];
        std::size_t used = 0;
        const std::size_t units = utf16_from_wtf8(text + taken, n - taken, reinterpret_cast<char16_t*>(wide),
                                                  sizeof wide / sizeof wide[0], used);
        if (units == 0) {
            // Part of one character, to be finished by the next call.
            for (; taken < n; ++taken) {
                carried[carried_count++] = text[taken];
            }
            break;
        }
        if (!put_wide(wide, static_cast<int>(units))) {
            return -1;
        }
        taken += static_cast<unsigned>(used);
    }
    return static_cast<int>(n);
}
