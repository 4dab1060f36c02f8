// What the Wine suite's helpers that act on the running tool share: waiting for the mark
// the suite makes when the tool is where it should be, and finding the tool's process.
#pragma once

#include <windows.h>

#include <tlhelp32.h>

// Waits for the file MARK to appear, or 60 seconds.
inline void wait_for_file(const wchar_t* mark)
{
    for (int i = 0; i < 600 && GetFileAttributesW(mark) == INVALID_FILE_ATTRIBUTES; ++i) {
        Sleep(100);
    }
}

// The id of a process whose executable is named IMAGE, or 0.
inline DWORD process_named(const wchar_t* image)
{
    const HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (all == INVALID_HANDLE_VALUE) {
        return 0;
    }
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32FirstW(all, &entry); more != FALSE && found == 0; more = Process32NextW(all, &entry)) {
        if (lstrcmpiW(entry.szExeFile, image) == 0) {
            found = entry.th32ProcessID;
        }
    }
    CloseHandle(all);
    return found;
}
