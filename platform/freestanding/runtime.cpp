// What the compiler may call even in a freestanding build (MS-DOS, the web), which has
// no C library.

#include <cstddef>

extern "C" void* memcpy(void* to, const void* from, std::size_t n)
{
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    while (n-- != 0) {
        *d++ = *s++;
    }
    return to;
}

extern "C" void* memset(void* to, int c, std::size_t n)
{
    auto* d = static_cast<unsigned char*>(to);
    while (n-- != 0) {
        *d++ = static_cast<unsigned char>(c);
    }
    return to;
}
