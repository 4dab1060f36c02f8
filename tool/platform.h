#pragma once

// The host system's services, as the tool needs them: what every platform provides, in
// a folder of its own under platform/ (cmake/platform-<name>.cmake names its files); the
// tests link an in-memory fake instead (tests/support/fake_platform.cpp). Every call is a single
// request: loops over partial counts live in the tool, so they are the same everywhere.

// Called once before anything else (signal and console set-up where the platform has it).
void platform_start(void);

// Opens an existing regular disk file for reading and writing, byte for byte (no line-end
// translation), without creating or truncating it and without blocking, and keeps other
// runs out of it until it is closed (a lock or a share mode; where the file system has
// no locks at all, without one). A name that is not a regular, writable file of a disk (a
// directory, FIFO or device; a file of the kernel's own file systems; a file with no
// write permission or the read-only attribute) is refused without being opened where the
// name tells, and the opened file is checked again. Returns a handle, or -1 when the file
// cannot be had; missing is then true when no file of that name exists.
int file_open(const char* name, bool* missing);

// Reads up to n bytes at the current position. Returns the count delivered (0 at end of
// file) or -1 on failure.
int file_read(int handle, unsigned char* buffer, unsigned n);

// Moves to offset 0. Returns 0, or -1 on failure.
int file_rewind(int handle);

// Writes up to n bytes at the current position. Returns the count written or -1.
int file_write(int handle, const unsigned char* buffer, unsigned n);

// Has the system put what was written on its storage. Returns 0, or -1 on failure.
int file_flush(int handle);

// Whether the first n bytes of the file are image, as read again from the file: 1 when
// they are, 0 when they are not or cannot be read, and -1 where the platform does not
// read them again (MS-DOS, where VERIFY ON has DOS check each write). What the system
// reports (the counts of the writes, the flush's result) is not what it stored: some file
// systems drop a write and report success. The platforms that read back do it with
// read_back() of tool/read_back.h.
int file_holds(int handle, const unsigned char* image, unsigned n);

// Opens the file of handle once more, for reading only, at offset 0, for read_back():
// what comes through a handle of its own is what the file system holds, not what it
// keeps of the first handle's writes (some FUSE file systems keep those per handle,
// report them stored and drop them). Returns the handle, to be closed with file_close,
// or -1 where the file cannot be opened again; read_back() then reads through handle.
int file_reopen(int handle);

// Returns 0, or -1 when the system reports a failure (some network file systems report
// a rejected write only here).
int file_close(int handle);

// From interrupts_hold to interrupts_release the requests to stop that a user or the
// system sends (signals, Ctrl+C, Ctrl+Break) wait; interrupts_release then lets one that
// came take effect, which ends the process.
void interrupts_hold(void);
void interrupts_release(void);

// Writes up to n bytes to standard output, which the tool has already laid out as the
// platform's text (see console_crlf). Returns the count written or -1.
int console_write(const char* text, unsigned n);

// True when standard output is the file that name names (the same file, not only the
// same name), so that a message written there would be written into the model.
bool console_is_file(const char* name);

// From here on the messages go to standard error instead (and nowhere, when that is the
// file name names as well).
void console_use_standard_error(const char* name);

// True where standard output is a text stream whose line feeds go out as CR LF.
bool console_crlf(void);

// True when standard output is a terminal or console, where control bytes in a name
// could act on the screen. Asked only of a name that holds one.
bool console_is_terminal(void);

// True where two names that differ in case name two files, so that an appended ".3d"
// may also be looked for as ".3D", the way DOS disks name their files.
bool file_names_case_sensitive(void);
