#include "reverse_polygons.h"

#include "model_record.h"
#include "wide_pass.h"

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
std::uint16_t load16(const unsigned char* p)
{
    std::uint16_t v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

void store16(unsigned char* p, std::uint16_t v)
{
    __builtin_memcpy(p, &v, sizeof v);
}
#else
// Byte by byte keeps the file's little-endian order on any host.
std::uint16_t load16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void store16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
#endif

void negate16(unsigned char* p)
{
    store16(p, static_cast<std::uint16_t>(0u - load16(p)));
}

} // namespace

reverse_result reverse_polygons_plain(unsigned char* image, std::uint16_t n)
{
    unsigned char* const end = image + (n - n % record_size);
    std::uint16_t polygons = 0;
    for (unsigned char* rec = image; rec != end; rec += record_size) {
        const std::uint16_t kind = load16(rec + kind_offset);
        if (kind == kind_polygon) {
            negate16(rec);
            negate16(rec + 2);
            negate16(rec + 4);
            ++polygons;
        } else if (kind != kind_p && kind != kind_l) {
            return {true, 0};
        }
    }
    return {false, polygons};
}

reverse_result reverse_polygons(unsigned char* image, std::uint16_t n)
{
#if defined(FCW_WIDE_PASS)
    if (n >= wide_block_bytes && wide_pass_available()) {
        // The wide pass stops before the first block that holds a bad record; the plain
        // pass then finds that record and does the rest.
        const wide_progress done = wide_pass(image, n / wide_block_bytes);
        const reverse_result rest =
            reverse_polygons_plain(image + done.bytes, static_cast<std::uint16_t>(n - done.bytes));
        return {rest.corrupt, static_cast<std::uint16_t>(rest.polygons + done.polygons)};
    }
#endif
    return reverse_polygons_plain(image, n);
}
