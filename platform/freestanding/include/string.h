// The freestanding builds (MS-DOS, the web) have no C library: this stands in for the
// part of <string.h> that the tool and the compiler use, which runtime.cpp defines. The
// static Linux build finds it before musl's, which declares the same, and takes musl's
// definitions.
#pragma once
#include <stddef.h>
#if defined(__cplusplus)
extern "C" {
#endif
int memcmp(const void* a, const void* b, size_t n);
void* memcpy(void* to, const void* from, size_t n);
void* memset(void* to, int c, size_t n);
#if defined(__cplusplus)
}
#endif
