#include "model/reverse_polygons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "model/model_buffer.h"
#include "records.h"

namespace {

// Runs the pass over a copy and returns it.
bytes reversed(const bytes& image, reverse_result& result)
{
    bytes copy = image;
    result = reverse_polygons(copy.data(), static_cast<std::uint16_t>(copy.size()));
    return copy;
}

struct pass_case {
    const char* what;
    bytes image;
    bool corrupt;
    unsigned polygons;           // none when corrupt, however many were turned over before
    std::size_t changed_records; // records the pass may change: all, or those before the bad one
};

bytes with_tail(bytes image, std::initializer_list<unsigned char> tail)
{
    image.insert(image.end(), tail);
    return image;
}

bytes kind_bytes(unsigned char low, unsigned char high)
{
    bytes image = image_of({s_kind});
    image[6] = low;
    image[7] = high;
    return image;
}

std::vector<pass_case> cases()
{
    bytes one_s_record;
    add_record(one_s_record, s_kind, 1, -2, 0);
    bytes min_values;
    add_record(min_values, s_kind, -32768, 32767, 0);
    bytes four_thousand;
    for (int i = 0; i < 4000; ++i) {
        add_record(four_thousand, s_kind, static_cast<std::int16_t>(i), static_cast<std::int16_t>(-i), -32768);
    }
    bytes s_s_bad = image_of({s_kind, s_kind, 0x0054, s_kind});
    return {
        {"empty image", {}, false, 0, 0},
        {"11 bytes of anything", bytes(11, 0xEE), false, 0, 0},
        {"two records and a trailing byte that is no kind", with_tail(image_of({s_kind, p_kind}), {0x99}), false, 1, 2},
        {"S record 1,-2,0", one_s_record, false, 1, 1},
        {"-32768 stays -32768", min_values, false, 1, 1},
        {"P and L only", image_of({p_kind, l_kind, l_kind, p_kind}), false, 0, 4},
        {"mixed kinds", image_of({p_kind, s_kind, l_kind, s_kind, s_kind}), false, 3, 5},
        {"corrupt first record", image_of({0x0000, s_kind}), true, 0, 0},
        {"S with high byte 0x01", kind_bytes(0x53, 0x01), true, 0, 0},
        {"lower-case s", kind_bytes(0x73, 0x00), true, 0, 0},
        {"P with high byte set", kind_bytes(0x50, 0x80), true, 0, 0},
        {"corrupt after two S records", s_s_bad, true, 0, 2},
        {"bad kind in the last whole record", image_of({s_kind, p_kind, 0x4C4C}), true, 0, 2},
        {"4,000 S records", four_thousand, false, 4000, 4000},
    };
}

TEST(ReversePolygons, TableOfImages)
{
    for (const pass_case& c : cases()) {
        SCOPED_TRACE(c.what);
        reverse_result result{};
        const bytes out = reversed(c.image, result);
        EXPECT_EQ(result.corrupt, c.corrupt);
        EXPECT_EQ(result.polygons, c.polygons);
        EXPECT_EQ(out, turned_over(c.image, c.changed_records));
    }
}

TEST(ReversePolygons, NegatesTheThreeValuesOnly)
{
    bytes image;
    add_record(image, s_kind, 1, -2, 0, 0x5555, 0xAAAA);
    reverse_result result{};
    const bytes out = reversed(image, result);
    EXPECT_EQ(value_at(out, 0, 0), -1);
    EXPECT_EQ(value_at(out, 0, 1), 2);
    EXPECT_EQ(value_at(out, 0, 2), 0);
    EXPECT_EQ(bytes(out.begin() + 6, out.end()), bytes(image.begin() + 6, image.end()));
}

TEST(ReversePolygons, TwiceGivesBackTheBytes)
{
    bytes image;
    for (int i = 0; i < 4000; ++i) {
        add_record(image, i % 3 == 0 ? p_kind : s_kind, static_cast<std::int16_t>(i * 7 - 14000),
                   static_cast<std::int16_t>(i % 2 != 0 ? -32768 : 32767), static_cast<std::int16_t>(-i));
    }
    bytes twice = image;
    const auto n = static_cast<std::uint16_t>(twice.size());
    ASSERT_FALSE(reverse_polygons(twice.data(), n).corrupt);
    EXPECT_NE(twice, image);
    ASSERT_FALSE(reverse_polygons(twice.data(), n).corrupt);
    EXPECT_EQ(twice, image);
}

TEST(ReversePolygons, RecordBeyondTheBufferIsNeverLookedAt)
{
    // A file one record longer than the buffer: only the buffer's 4,000 records count.
    bytes image;
    for (int i = 0; i < 4001; ++i) {
        add_record(image, i == 4000 ? 0xFFFF : s_kind, 5, 6, 7);
    }
    const reverse_result result = reverse_polygons(image.data(), MODEL_BUFFER_SIZE);
    EXPECT_FALSE(result.corrupt);
    EXPECT_EQ(result.polygons, 4000);
    EXPECT_EQ(value_at(image, 4000, 0), 5);
}

// Random images for comparing the pass with what the file format says: mostly known
// kinds, sometimes a bad record anywhere, any length up to the buffer's.
bytes random_image(std::mt19937& rng)
{
    std::uniform_int_distribution<int> length(0, 48000);
    std::uniform_int_distribution<int> byte(0, 255);
    bytes image(static_cast<std::size_t>(rng() % 4 == 0 ? length(rng) : length(rng) / 12 * 12));
    std::generate(image.begin(), image.end(), [&] { return static_cast<unsigned char>(byte(rng)); });
    const std::uint16_t known[] = {s_kind, s_kind, p_kind, l_kind};
    for (std::size_t r = 0; r + 12 <= image.size(); r += 12) {
        image[r + 6] = static_cast<unsigned char>(known[rng() % 4]);
        image[r + 7] = 0;
    }
    if (image.size() >= 12 && rng() % 2 == 0) {
        const std::size_t r = rng() % (image.size() / 12) * 12;
        const std::uint16_t bad[] = {0x0153, 0x0073, 0x0000, 0xFFFF, 0x5300, 0x004D, 0x0054};
        const std::uint16_t k = bad[rng() % 7];
        image[r + 6] = static_cast<unsigned char>(k);
        image[r + 7] = static_cast<unsigned char>(k >> 8);
    }
    return image;
}

TEST(ReversePolygons, RandomImagesAreTurnedOverAsTheFormatSays)
{
    // A fixed seed, so that a failure can be run again.
    std::mt19937 rng(20261220); // NOLINT(cert-msc32-c,cert-msc51-cpp)
    for (int i = 0; i < 600; ++i) {
        const bytes image = random_image(rng);
        const auto n = static_cast<std::uint16_t>(image.size());
        const std::size_t bad = first_bad_record(image, n);
        const bool corrupt = bad < n / 12u;
        reverse_result result{};
        const bytes out = reversed(image, result);
        ASSERT_EQ(result.corrupt, corrupt) << "image " << i << ", " << n << " bytes";
        ASSERT_EQ(result.polygons, corrupt ? 0 : polygon_count(image, bad)) << "image " << i;
        ASSERT_EQ(out, turned_over(image, bad)) << "image " << i << ", " << n << " bytes";
    }
}

TEST(ReversePolygons, BadRecordInEveryPosition)
{
    // 40 records with one bad record at each position in turn: the records before it
    // turned over, none after it, and no count.
    for (std::size_t bad = 0; bad < 40; ++bad) {
        SCOPED_TRACE("bad record " + std::to_string(bad));
        bytes image;
        for (std::size_t r = 0; r < 40; ++r) {
            add_record(image, r == bad ? 0x0153 : (r % 3 == 1 ? p_kind : s_kind), static_cast<std::int16_t>(r + 1), -7,
                       -32768);
        }
        reverse_result result{};
        const bytes out = reversed(image, result);
        EXPECT_TRUE(result.corrupt);
        EXPECT_EQ(result.polygons, 0);
        EXPECT_EQ(out, turned_over(image, bad));
    }
}

} // namespace
