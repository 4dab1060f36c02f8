#pragma once

// Reads the first n bytes of the file of handle again, a piece at a time, and compares
// them with image: through a handle of its own where file_reopen gives one, else through
// handle, from offset 0. Returns 1 when they are the same, 0 when they differ or cannot
// all be read. For the platforms' file_holds.
int read_back(int handle, const unsigned char* image, unsigned n);
