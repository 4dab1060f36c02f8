// What the compiler may call even in a freestanding build (MS-DOS, the web), which has
// no C library: copies, fills and comparisons of memory. <string.h> declares them with C
// linkage in a C++ build, and the definitions take it from there.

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

int memcmp(const void* a, const void* b, size_t n)
{
    const unsigned char* p = (const unsigned char*)a;
    const unsigned char* q = (const unsigned char*)b;
    for (; n != 0; --n, ++p, ++q) {
        if (*p != *q) {
            return *p < *q ? -1 : 1;
        }
    }
    return 0;
}

void* memset(void* to, int c, size_t n)
{
    unsigned char* d = (unsigned char*)to;
    while (n-- != 0) {
        *d++ = (unsigned char)c;
    }
    return to;
}
