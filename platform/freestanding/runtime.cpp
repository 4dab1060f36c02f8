// What the compiler may call even in a freestanding build (MS-DOS, the web), which has
// no C library.

#include <string.h>

extern "C" void* memcpy(void* to, const void* from, size_t n)
{
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    while (n-- != 0) {
        *d++ = *s++;
    }
    return to;
}

extern "C" int memcmp(const void* a, const void* b, size_t n)
{
    const auto* p = static_cast<const unsigned char*>(a);
    const auto* q = static_cast<const unsigned char*>(b);
    for (; n != 0; --n, ++p, ++q) {
        if (*p != *q) {
            return *p < *q ? -1 : 1;
        }
    }
    return 0;
}

extern "C" void* memset(void* to, int c, size_t n)
{
    auto* d = static_cast<unsigned char*>(to);
    while (n-- != 0) {
        *d++ = static_cast<unsigned char>(c);
    }
    return to;
}
