// Any bytes as an image: the pass must give what the file format says (no count for a
// corrupt image), and twice over a sound image gives back the input.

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
    if (image.size() > MODEL_BUFFER_SIZE) {
        image.resize(MODEL_BUFFER_SIZE);
    }
    if (structured) {
        make_kinds_mostly_known(image);
    }
    const auto n = static_cast<std::uint16_t>(image.size());
    const std::size_t bad = first_bad_record(image, n);
    const bool corrupt = bad < n / 12u;
    const bytes want = turned_over(image, bad);

    bytes out = image;
    const reverse_result result = reverse_polygons(out.data(), n);
    const unsigned polygons = corrupt ? 0 : polygon_count(image, bad);
    if (result.corrupt != corrupt || out != want || result.polygons != polygons) {
        std::abort();
    }
    if (!corrupt && (reverse_polygons(out.data(), n).corrupt || out != image)) {
        std::abort();
    }
    return 0;
}
