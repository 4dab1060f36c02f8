// A test helper for the Wine suite: closes another program's file handle, as the tools that
// free a file a program holds do (DuplicateHandle with DUPLICATE_CLOSE_SOURCE), so that
// the program's own CloseHandle of it fails. Wine's CloseHandle never reports a failure of
// the Unix close behind it, so this is how a failing close is seen under Wine. It waits
// for the file MARK to appear (or 60 seconds), then closes each handle of the process
// named IMAGE that has the access a file opened for GENERIC_READ | GENERIC_WRITE has (the
// tool's model; its standard handles have less). It asks nothing of the file itself, which
// may be on a test drive that is busy meanwhile.
// usage: close_handle IMAGE MARK

#include <windows.h>

#include <winternl.h>

#include "other_process.h"

namespace {

bool opened_to_read_and_write(HANDLE handle)
{
    // What a file opened for GENERIC_READ | GENERIC_WRITE is granted: the two masks share
    // their standard rights and SYNCHRONIZE, so they are joined one after the other.
    ACCESS_MASK read_and_write = FILE_GENERIC_READ;
    read_and_write |= FILE_GENERIC_WRITE;
    PUBLIC_OBJECT_BASIC_INFORMATION info;
    ULONG length;
    return NtQueryObject(handle, ObjectBasicInformation, &info, sizeof info, &length) >= 0 &&
           info.GrantedAccess == read_and_write;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        return 2;
    }
    wait_for_file(argv[2]);
    const HANDLE process = OpenProcess(PROCESS_DUP_HANDLE, FALSE, process_named(argv[1]));
    if (process == nullptr) {
        return 1;
    }
    // Handles are multiples of 4; a program with a few files open has small ones.
    int status = 1;
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
        // A handle is a number in a pointer's clothes, and these are numbers.
        const auto source = reinterpret_cast<HANDLE>(value); // NOLINT(performance-no-int-to-ptr)
        HANDLE copy;
        if (DuplicateHandle(process, source, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS) == 0) {
            continue;
        }
        const bool found = opened_to_read_and_write(copy);
        CloseHandle(copy);
        // Taken over and closed here: Wine wants a process to take it.
        if (found && DuplicateHandle(process, source, GetCurrentProcess(), &copy, 0, FALSE,
                                     DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS) != 0) {
            CloseHandle(copy);
            status = 0;
        }
    }
    CloseHandle(process);
    return status;
}
