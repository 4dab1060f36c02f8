// A test helper for the Wine suite: delivers a console control event to a running
// program the way Windows itself does (for closing the console window, logging off, shutting
// down), by starting a thread in that program at CtrlRoutine with the event's code. Wine's
// own console delivers Ctrl+C only. It waits for the file MARK to appear (or 60 seconds),
// then sends EVENT (close, logoff, shutdown, c or break) to the process named IMAGE.
// usage: ctrl_event IMAGE EVENT MARK

#include <windows.h>

#include "other_process.h"

namespace {

DWORD event_code(const wchar_t* name)
{
    const struct {
        const wchar_t* name;
        DWORD code;
    } events[] = {{L"c", CTRL_C_EVENT},
                  {L"break", CTRL_BREAK_EVENT},
                  {L"close", CTRL_CLOSE_EVENT},
                  {L"logoff", CTRL_LOGOFF_EVENT},
                  {L"shutdown", CTRL_SHUTDOWN_EVENT}};
    for (const auto& e : events) {
        if (lstrcmpW(name, e.name) == 0) {
            return e.code;
        }
    }
    return MAXDWORD;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4) {
        return 2;
    }
    const DWORD code = event_code(argv[2]);
    // The same address in every process: system DLLs are mapped at one base per boot.
    auto* routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
    if (routine == nullptr) {
        routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
    }
    if (code == MAXDWORD || routine == nullptr) {
        return 2;
    }
    wait_for_file(argv[3]);
    const HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, process_named(argv[1]));
    if (process == nullptr) {
        return 1;
    }
    // CtrlRoutine takes the event's code as its thread's argument, a pointer.
    void* const argument = reinterpret_cast<void*>(static_cast<ULONG_PTR>(code)); // NOLINT(performance-no-int-to-ptr)
    const HANDLE thread = CreateRemoteThread(process, nullptr, 0, routine, argument, 0, nullptr);
    CloseHandle(process);
    if (thread == nullptr) {
        return 1;
    }
    CloseHandle(thread);
    return 0;
}
