#include "reverse_polygons.h"

#include "model_record.h"

// The 16-bit words of the image are little-endian. Where the host is too, they are
// loaded and stored whole: through memcpy for the compilers that make one instruction of
// it, directly on the 16-bit x86 build (whose compiler has no such builtin, and calls a
// function for each byte-wise load). Elsewhere byte by byte.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
static uint16_t load16(const unsigned char* p)
{
    uint16_t v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

static void store16(unsigned char* p, uint16_t v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

static void negate16(unsigned char* p)
{
    store16(p, (uint16_t)(0u - load16(p)));
}
#elif defined(FCW_X86_16)
#define load16(p) (*(const uint16_t*)(p))
#define negate16(p) (*(uint16_t*)(p) = (uint16_t)(0u - *(uint16_t*)(p)))
#else
static uint16_t load16(const unsigned char* p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

static void negate16(unsigned char* p)
{
    const uint16_t v = (uint16_t)(0u - load16(p));
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}
#endif

// The 8086 build's compiler keeps a local in a register only when it is declared so; C++
// has had no register storage class since C++17, so FCW_REGISTER is that keyword there
// (the build defines it) and nothing elsewhere.
#if !defined(FCW_REGISTER)
#define FCW_REGISTER
#endif

reverse_result reverse_polygons(unsigned char* image, uint16_t n)
{
    FCW_REGISTER unsigned char* rec = image;
    FCW_REGISTER unsigned char* const end = image + (n - n % record_size);
    uint16_t kind;
    reverse_result result;
    result.corrupt = false;
    result.polygons = 0;
    for (; rec != end; rec += record_size) {
        kind = load16(rec + kind_offset);
        if (kind == kind_s) {
            negate16(rec);
            negate16(rec + 2);
            negate16(rec + 4);
            ++result.polygons;
        } else if (kind != kind_p && kind != kind_l) {
            result.corrupt = true;
            result.polygons = 0;
            break;
        }
    }
    return result;
}
