#include "reverse_polygons.h"

#include "model_record.h"

namespace {

// Byte access keeps the pass little-endian on any host and free of alignment needs.
std::uint16_t load16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void negate16(unsigned char* p)
{
    const auto v = static_cast<std::uint16_t>(0u - load16(p));
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

} // namespace

reverse_result reverse_polygons(unsigned char* image, std::uint16_t n)
{
    const unsigned records = n / record_size;
    std::uint16_t polygons = 0;
    for (unsigned i = 0; i < records; ++i) {
        unsigned char* rec = image + i * record_size;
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
