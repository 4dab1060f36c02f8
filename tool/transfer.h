#pragma once

// Loops over the platform's single requests until the whole job is done.

// Reads from the current position until want bytes are in or the file ends early, and
// sets got to the count. False when any request fails.
bool read_fully(int handle, unsigned char* buffer, unsigned want, unsigned* got);

// The same, asking each time for all the room left in the buffer (room, at least want),
// so that got may pass want.
bool read_at_least(int handle, unsigned char* buffer, unsigned room, unsigned want, unsigned* got);

// Writes all n bytes; a request that fails or writes nothing ends the loop.
// Returns how many bytes went out, which the caller compares with n.
unsigned write_fully(int handle, const unsigned char* buffer, unsigned n);

// The same for standard output. Failures there are not the run's concern: the file's
// outcome decides the exit status.
void console_write_fully(const char* text, unsigned n);
