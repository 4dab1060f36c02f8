#pragma once

// The host system's services, as the tool needs them: what every platform provides, in
// a folder of its own under platform/ (cmake/platform-<name>.cmake names its files); the
// tests link an in-memory fake instead (tests/support/fake_platform.cpp). Every call is a
// single request that returns a count, or -1 for a failure: the loops over partial
// counts, the read-back and every decision about the file live in the tool, so they are
// the same everywhere.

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

// True where the system checks each write itself as it makes it (MS-DOS, where the user
// sets VERIFY ON), so that the tool does not read the file again: there the counts of the
// writes say what the file holds.
bool file_writes_verified(void);

// Opens the file of handle once more, for reading only, at offset 0: what the tool reads
// back through it is what the file system holds, not what it keeps of the first handle's
// own writes (some FUSE file systems keep those per handle, report them stored and drop
// them). name is the name the file was opened by, for a system that can only open a
// name: the file it opens must then be shown to be the file of handle, or is closed
// unread. Where the system allows, nothing on the way (a cache, a page another program
// maps) may answer in the file's place. Returns the handle, to be closed with file_close,
// or -1 where no second handle can be had: what the file holds is then not known.
int file_reopen(int handle, const char* name);

// Returns 0, or -1 when the system reports a failure (some network file systems report
// a rejected write only here).
int file_close(int handle);

// From interrupts_hold the requests to stop that a user or the system sends (signals,
// Ctrl+C, Ctrl+Break, a console closed) wait, so that the file is left whole. Once the
// tool calls interrupts_file_settled (the file is in its last form and closed), one that
// came meanwhile still waits for the messages that say which form that is, but a new one
// ends the process at once, even while standard output will not take a message (a pipe
// nobody reads). interrupts_release then lets one that waited take effect, which ends
// the process.
void interrupts_hold(void);
void interrupts_file_settled(void);
void interrupts_release(void);

// Writes up to n bytes to standard output, which the tool has already laid out as the
// platform's text (see console_crlf). Returns the count written or -1.
int console_write(const char* text, unsigned n);

// True when standard output is the model file, so that a message written there would be
// written into the model: the file of handle, or where the file could not be opened
// (handle -1), the file that name names. Asked before the first message that names it.
bool console_is_file(int handle, const char* name);

// From here on the messages go to standard error instead (and nowhere, when that is the
// model file too, as console_is_file tells it).
void console_use_standard_error(int handle, const char* name);

// True where standard output is a text stream whose line feeds go out as CR LF.
bool console_crlf(void);

// True when standard output is a terminal or console, where control bytes in a name
// could act on the screen. Asked only of a name that holds one.
bool console_is_terminal(void);

// True where two names that differ in case name two files, so that an appended ".3d"
// may also be looked for as ".3D", the way DOS disks name their files.
bool file_names_case_sensitive(void);
