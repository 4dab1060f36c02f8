// The builds with no C library of their own (the web's) have no <string.h>: this stands
// in for the part the compiler may call, which runtime.cpp defines. The static Linux build
// finds it before musl's, which declares the same, and takes musl's definitions.
#pragma once
#include <stddef.h>
#if defined(__cplusplus)
extern "C" {
#endif
void* memcpy(void* to, const void* from, size_t n);
void* memset(void* to, int c, size_t n);
#if defined(__cplusplus)
}
#endif
