#pragma once

// Reading structured choices out of a fuzzer's bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

struct fuzz_input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    std::uint8_t byte()
    {
        return at < size ? data[at++] : 0;
    }

    std::vector<unsigned char> rest()
    {
        std::vector<unsigned char> out(data + at, data + size);
        at = size;
        return out;
    }
};

// Random bytes almost never make a long sound image. When asked, every record's kind is
// set from its own low byte to S, P or L, unless that byte is 0xEE, which stays a bad
// kind: most images are then sound, with a bad record now and then.
inline void make_kinds_mostly_known(std::vector<unsigned char>& image)
{
    static const unsigned char letters[] = {0x53, 0x50, 0x4C, 0x53};
    for (std::size_t r = 0; r + 12 <= image.size(); r += 12) {
        if (image[r + 6] != 0xEE) {
            image[r + 6] = letters[image[r + 6] % 4];
            image[r + 7] = 0;
        }
    }
}

// The pass as the file format defines it, written out once more for the fuzzers: the
// first record of unknown kind, or the count of whole records when there is none.
inline std::size_t first_bad_record(const std::vector<unsigned char>& image, std::size_t n)
{
    std::size_t r = 0;
    for (; r < n / 12; ++r) {
        const unsigned kind = image[r * 12 + 6] | (image[r * 12 + 7] << 8);
        if (kind != 0x53 && kind != 0x50 && kind != 0x4C) {
            break;
        }
    }
    return r;
}

inline unsigned polygon_count(const std::vector<unsigned char>& image, std::size_t records)
{
    unsigned count = 0;
    for (std::size_t r = 0; r < records; ++r) {
        count += image[r * 12 + 6] == 0x53 && image[r * 12 + 7] == 0 ? 1 : 0;
    }
    return count;
}
