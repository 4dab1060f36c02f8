#pragma once

// The host system's services, as the tool uses them. One file per platform implements
// them (platform-posix.cpp, platform-win32.cpp, platform-dos.cpp); the tests link an
// in-memory fake instead. Every call is a single request: loops over partial counts
// live in the tool, so they are the same everywhere.

// Called once before anything else (signal and console set-up where the platform has it).
void platform_start();

// Opens an existing regular file for reading and writing, byte for byte (no line-end
// translation), without creating or truncating it and without blocking. Returns a handle
// and sets size to the file's length, or returns -1 when the file cannot be opened or is
// not a regular file.
int file_open(const char* name, unsigned long& size);

// Reads up to n bytes at the current position. Returns the count delivered (0 at end of
// file) or -1 on failure.
int file_read(int handle, unsigned char* buffer, unsigned n);

// Moves to offset 0. Returns 0, or -1 on failure.
int file_rewind(int handle);

// Writes up to n bytes at the current position. Returns the count written or -1.
int file_write(int handle, const unsigned char* buffer, unsigned n);

void file_close(int handle);

// Writes up to n bytes to standard output, which the tool has already laid out as the
// platform's text (see console_crlf). Returns the count written or -1.
int console_write(const char* text, unsigned n);

// True where standard output is a text stream whose line feeds go out as CR LF.
bool console_crlf();
