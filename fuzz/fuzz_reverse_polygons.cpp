// Any bytes as an image: the pass (wide where the processor allows) and the plain pass
// must both give what the file format says, and twice over a sound image gives back the
// input.

#include <cstdlib>

#include "fuzz_input.h"
#include "model/model_buffer.h"
#include "model/reverse_polygons.h"
#include "records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_input in{data, size};
    const bool structured = (in.byte() & 1) != 0;
    bytes image = in.rest();
    if (image.size() > model_buffer_size) {
        image.resize(model_buffer_size);
    }
    if (structured) {
        make_kinds_mostly_known(image);
    }
    const auto n = static_cast<std::uint16_t>(image.size());
    const std::size_t bad = first_bad_record(image, n);
    const bool corrupt = bad < n / 12u;
    const bytes want = turned_over(image, bad);

    bytes fast = image;
    bytes plain = image;
    const reverse_result a = reverse_polygons(fast.data(), n);
    const reverse_result b = reverse_polygons_plain(plain.data(), n);
    if (a.corrupt != corrupt || b.corrupt != corrupt || fast != want || plain != want) {
        std::abort();
    }
    if (!corrupt) {
        if (a.polygons != polygon_count(image, bad) || b.polygons != a.polygons) {
            std::abort();
        }
        if (reverse_polygons(fast.data(), n).corrupt || fast != image) {
            std::abort();
        }
    }
    return 0;
}
