#pragma once

// The host system's services, as the tool uses them. One file per platform implements
// them (platform-posix.cpp, platform-win32.cpp, platform-dos.cpp); the tests link an
// in-memory fake instead. Every call is a single request: loops over partial counts
// live in the tool, so they are the same everywhere.

// Called once before anything else (signal and console set-up where the platform has it).
void platform_start();

// Opens an existing regular disk file for reading and writing, byte for byte (no line-end
// translation), without creating or truncating it and without blocking, and keeps other
// runs out of it until it is closed (a lock or a share mode). A name that is not a
// regular, writable file (a directory, FIFO or device; a file with no write permission
// or the read-only attribute) is refused without being opened where the name tells, and
// the opened file is checked again. Returns a handle, or -1 when the file cannot be had;
// missing is then true when no file of that name exists.
int file_open(const char* name, bool& missing);

// Reads up to n bytes at the current position. Returns the count delivered (0 at end of
// file) or -1 on failure.
int file_read(int handle, unsigned char* buffer, unsigned n);

// Moves to offset 0. Returns 0, or -1 on failure.
int file_rewind(int handle);

// Writes up to n bytes at the current position. Returns the count written or -1.
int file_write(int handle, const unsigned char* buffer, unsigned n);

// Has the system put what was written on its storage. Returns 0, or -1 on failure.
int file_flush(int handle);

// Returns 0, or -1 when the system reports a failure (some network file systems report
// a rejected write only here).
int file_close(int handle);

// From interrupts_hold to interrupts_release the requests to stop that a user or the
// system sends (signals, Ctrl+C, Ctrl+Break) wait; interrupts_release then lets one that
// came take effect, which ends the process.
void interrupts_hold();
void interrupts_release();

// Writes up to n bytes to standard output, which the tool has already laid out as the
// platform's text (see console_crlf). Returns the count written or -1.
int console_write(const char* text, unsigned n);

// True where standard output is a text stream whose line feeds go out as CR LF.
bool console_crlf();

// True when standard output is a terminal or console, where control bytes in a name
// could act on the screen. Asked only of a name that holds one.
bool console_is_terminal();

// True where two names that differ in case name two files, so that an appended ".3d"
// may also be looked for as ".3D", the way DOS disks name their files.
bool file_names_case_sensitive();
