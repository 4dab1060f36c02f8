// Whether the record pass takes the wide path: this test binary is linked with calls to
// wide_pass routed through counting_wide_pass (ld --wrap), so nothing in the tool needs
// a hook for it. The processor's answer comes from the compiler's own CPUID reading.

#include <gtest/gtest.h>

#include "model/reverse_polygons.h"
#include "model/wide_pass.h"
#include "records.h"

#if defined(FCW_WIDE_PASS)
wide_progress real_wide_pass(unsigned char* image, unsigned blocks) __asm__("__real__Z9wide_passPhj");
wide_progress counting_wide_pass(unsigned char* image, unsigned blocks) __asm__("__wrap__Z9wide_passPhj");

namespace {
unsigned wide_calls = 0;
unsigned wide_blocks = 0;
} // namespace

wide_progress counting_wide_pass(unsigned char* image, unsigned blocks)
{
    ++wide_calls;
    wide_blocks += blocks;
    return real_wide_pass(image, blocks);
}
#endif

namespace {

TEST(WidePass, TakenExactlyWhereTheProcessorHasAvx2)
{
#if defined(FCW_WIDE_PASS)
    bytes image;
    for (int i = 0; i < 4000; ++i) {
        add_record(image, s_kind, 1, 2, 3);
    }
    const bytes want = turned_over(image);
    const reverse_result result = reverse_polygons(image.data(), static_cast<std::uint16_t>(image.size()));
    EXPECT_FALSE(result.corrupt);
    EXPECT_EQ(result.polygons, 4000);
    EXPECT_EQ(image, want);
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        EXPECT_EQ(wide_calls, 1u);
        EXPECT_EQ(wide_blocks, 48000 / wide_block_bytes);
    } else {
        EXPECT_EQ(wide_calls, 0u);
    }
#else
    GTEST_SKIP() << "this build has only the plain pass";
#endif
}

} // namespace
