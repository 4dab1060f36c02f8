#pragma once

#include <string>
#include <vector>

// An in-memory stand-in for the platform services. Any call can be made to fail or to
// come back short, by its kind and its number among the calls of that kind.

enum class fake_call { open, read, rewind, write, flush, close, console };
inline constexpr int fake_call_kinds = static_cast<int>(fake_call::console) + 1;

struct fake_fault {
    fake_call call;
    int nth;         // 0 for the first call of that kind
    int result;      // -1: the call fails; k >= 0: it handles at most k bytes (open, rewind,
                     // flush and close know no count and succeed)
    int stored = -1; // a write that fails or falls short may still have stored bytes:
                     // how many (-1: as many as it reports)
};

struct fake_file {
    std::string name;
    std::vector<unsigned char> bytes;
    bool regular = true;       // false: a directory, FIFO or device, which is refused
    bool openable = true;      // false: the open fails (no permission, held by another run)
    bool drops_writes = false; // writes report success and store nothing, as some file
                               // systems' do
};

struct fake_system {
    std::vector<fake_file> files;
    std::vector<fake_fault> faults;

    std::string console;            // everything written to standard output
    std::string errors;             // everything written to standard error
    std::string console_file;       // the file that standard output is (empty: none)
    bool on_standard_error = false; // the console was moved to standard error
    bool verified = false;          // the system checks its writes itself (as on MS-DOS)
    bool reopen = true;             // file_reopen gives a second handle (else it fails)
    std::vector<std::string> log;   // every file call in order, and each console write
    int calls[fake_call_kinds] = {};
    int open_handles = 0;
    int writes = 0;             // write requests that reached a file
    bool holding = false;       // between interrupts_hold and interrupts_release
    bool settled = false;       // interrupts_file_settled came while holding
    bool terminal = false;      // what console_is_terminal answers
    bool case_sensitive = true; // what file_names_case_sensitive answers
    std::string opened_name;
};

// The system the fake calls act on; set it before running the tool.
extern fake_system* fake;

fake_file* fake_find(const std::string& name);
