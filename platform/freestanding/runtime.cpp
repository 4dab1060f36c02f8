// What the compiler may call even in a build with no C library (the web's): copies and
// fills of memory. <string.h> declares them with C linkage in a C++ build, and the
// definitions take it from there. (FCW.COM has its own, in platform/dos/entry.asm.)

#include <string.h>

void* memcpy(void* to, const void* from, size_t n)
{
    unsigned char* d = (unsigned char*)to;
    const unsigned char* s = (const unsigned char*)from;
    while (n-- != 0) {
        *d++ = *s++;
    }
    return to;
}

void* memset(void* to, int c, size_t n)
{
    unsigned char* d = (unsigned char*)to;
    while (n-- != 0) {
        *d++ = (unsigned char)c;
    }
    return to;
}
