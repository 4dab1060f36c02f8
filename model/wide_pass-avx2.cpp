// The record pass 16 records (192 bytes) at a time with AVX2.
//
// Four records are 48 bytes: three 16-byte vectors. Within such a group the kind words
// are words 3, 9, 15 and 21 and the three values of each record are the three words
// before its kind. A block of four groups is loaded so that each 256-bit vector holds
// the same part of two groups, one per 128-bit lane; every blend and byte shuffle then
// stays in its lane. The 16 kinds are gathered into one vector, checked at once, and the
// "is a polygon" words are spread back over the value words as negation masks.

#include <cpuid.h>
#include <immintrin.h>

#include "model_record.h"
#include "wide_pass.h"

#define FCW_AVX2 __attribute__((target("avx2,popcnt")))

namespace {

constexpr char z = static_cast<char>(0x80); // a shuffle index that yields a zero byte

FCW_AVX2 __m256i both_lanes(__m128i v)
{
    return _mm256_broadcastsi128_si256(v);
}

FCW_AVX2 __m256i load_pair(const unsigned char* low, const unsigned char* high)
{
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

FCW_AVX2 void store_pair(unsigned char* low, unsigned char* high, __m256i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(high), _mm256_extracti128_si256(v, 1));
}

// Two's complement where mask is all ones: (v ^ m) - m.
FCW_AVX2 __m256i negate_where(__m256i v, __m256i mask)
{
    return _mm256_sub_epi16(_mm256_xor_si256(v, mask), mask);
}

// Asked of the processor directly: cheaper than the compiler's feature table, which is
// filled in by a start-up routine on every run.
bool processor_has_avx2()
{
    unsigned a, b, c, d;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) {
        return false;
    }
    const bool popcnt = (c & bit_POPCNT) != 0;
    const bool os_saves_ymm = (c & bit_OSXSAVE) != 0 && (c & bit_AVX) != 0;
    if (!popcnt || !os_saves_ymm) {
        return false;
    }
    unsigned xcr0_low, xcr0_high;
    asm("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    if ((xcr0_low & 6) != 6 || __get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) {
        return false;
    }
    return (b & bit_AVX2) != 0;
}

// 0 until asked, then 1 (has AVX2) or 2. The tool is single-threaded.
int avx2_state = 0;

} // namespace

bool wide_pass_available()
{
    if (avx2_state == 0) {
        avx2_state = processor_has_avx2() ? 1 : 2;
    }
    return avx2_state == 1;
}

FCW_AVX2 wide_progress wide_pass(unsigned char* image, unsigned blocks)
{
    // Spreading "is a polygon" over the value words of each part. In the gathered kinds,
    // records 0-3 of a lane's first group are words 3, 1, 7, 5 and those of its second
    // group words 2, 0, 6, 4; byte 2w stands for word w.
    const __m256i spread0a = both_lanes(_mm_setr_epi8(6, 6, 6, 6, 6, 6, z, z, z, z, z, z, 2, 2, 2, 2));
    const __m256i spread1a = both_lanes(_mm_setr_epi8(2, 2, z, z, z, z, z, z, 14, 14, 14, 14, 14, 14, z, z));
    const __m256i spread2a = both_lanes(_mm_setr_epi8(z, z, z, z, 10, 10, 10, 10, 10, 10, z, z, z, z, z, z));
    const __m256i spread0b = both_lanes(_mm_setr_epi8(4, 4, 4, 4, 4, 4, z, z, z, z, z, z, 0, 0, 0, 0));
    const __m256i spread1b = both_lanes(_mm_setr_epi8(0, 0, z, z, z, z, z, z, 12, 12, 12, 12, 12, 12, z, z));
    const __m256i spread2b = both_lanes(_mm_setr_epi8(z, z, z, z, 8, 8, 8, 8, 8, 8, z, z, z, z, z, z));
    const __m256i s_kinds = _mm256_set1_epi16(kind_s);
    const __m256i p_kinds = _mm256_set1_epi16(kind_p);
    const __m256i l_kinds = _mm256_set1_epi16(kind_l);

    unsigned polygons = 0;
    unsigned done = 0;
    for (unsigned char* p = image; done < blocks; ++done, p += wide_block_bytes) {
        __m256i a0 = load_pair(p, p + 48);
        __m256i a1 = load_pair(p + 16, p + 64);
        __m256i a2 = load_pair(p + 32, p + 80);
        __m256i b0 = load_pair(p + 96, p + 144);
        __m256i b1 = load_pair(p + 112, p + 160);
        __m256i b2 = load_pair(p + 128, p + 176);

        // The kinds stand at different words of the three parts (3; 1 and 7; 5), so two
        // blends gather a group's four into the odd words; the second group's are moved
        // to the even words and blended in.
        const __m256i kinds_a = _mm256_blend_epi16(_mm256_blend_epi16(a0, a1, 0x82), a2, 0x20);
        const __m256i kinds_b = _mm256_blend_epi16(_mm256_blend_epi16(b0, b1, 0x82), b2, 0x20);
        const __m256i kinds = _mm256_blend_epi16(kinds_a, _mm256_srli_epi32(kinds_b, 16), 0x55);
        const __m256i is_s = _mm256_cmpeq_epi16(kinds, s_kinds);
        const __m256i known = _mm256_or_si256(
            is_s, _mm256_or_si256(_mm256_cmpeq_epi16(kinds, p_kinds), _mm256_cmpeq_epi16(kinds, l_kinds)));
        if (_mm256_movemask_epi8(known) != -1) {
            break;
        }
        polygons += static_cast<unsigned>(__builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(is_s)))) / 2;

        a0 = negate_where(a0, _mm256_shuffle_epi8(is_s, spread0a));
        a1 = negate_where(a1, _mm256_shuffle_epi8(is_s, spread1a));
        a2 = negate_where(a2, _mm256_shuffle_epi8(is_s, spread2a));
        b0 = negate_where(b0, _mm256_shuffle_epi8(is_s, spread0b));
        b1 = negate_where(b1, _mm256_shuffle_epi8(is_s, spread1b));
        b2 = negate_where(b2, _mm256_shuffle_epi8(is_s, spread2b));
        store_pair(p, p + 48, a0);
        store_pair(p + 16, p + 64, a1);
        store_pair(p + 32, p + 80, a2);
        store_pair(p + 96, p + 144, b0);
        store_pair(p + 112, p + 160, b1);
        store_pair(p + 128, p + 176, b2);
    }
    return {done * wide_block_bytes, static_cast<std::uint16_t>(polygons)};
}
