#pragma once

// Reads the first n bytes of the file of handle again, through a handle of its own
// (file_reopen), and compares them with image. True only when every byte came back the
// same: a file that cannot be opened again, read or read to n bytes does not hold it.
bool read_back(int handle, const char* name, const unsigned char* image, unsigned n);
