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
