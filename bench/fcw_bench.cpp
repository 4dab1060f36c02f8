// The record pass against the floor of a memory copy of the same 48,000 bytes. Running
// the pass twice gives back its input, so no image needs restoring between iterations.

#include <benchmark/benchmark.h>

#include <cstring>

#include "model/model_buffer.h"
#include "model/reverse_polygons.h"

namespace {

alignas(64) unsigned char image[MODEL_BUFFER_SIZE];
alignas(64) unsigned char copy_to[MODEL_BUFFER_SIZE];

void fill(const unsigned short* kinds, unsigned count, unsigned bad_record = MODEL_BUFFER_RECORDS)
{
    for (unsigned r = 0; r < MODEL_BUFFER_RECORDS; ++r) {
        unsigned char* rec = image + static_cast<std::size_t>(r) * 12;
        for (unsigned i = 0; i < 6; ++i) {
            rec[i] = static_cast<unsigned char>(r * 7 + i);
        }
        const unsigned short kind = r == bad_record ? 0x0153 : kinds[r % count];
        rec[6] = static_cast<unsigned char>(kind);
        rec[7] = static_cast<unsigned char>(kind >> 8);
        rec[8] = rec[9] = rec[10] = rec[11] = 0x5A;
    }
}

template <reverse_result (*pass)(unsigned char*, std::uint16_t)>
void run_pass(benchmark::State& state)
{
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the timing loop's own variable
        benchmark::DoNotOptimize(pass(image, MODEL_BUFFER_SIZE));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * MODEL_BUFFER_SIZE);
}

const unsigned short all_s[] = {0x0053};
const unsigned short mixed[] = {0x0050, 0x0053, 0x004C, 0x0053, 0x0053, 0x0050, 0x004C};

void BM_reverse_polygons(benchmark::State& state)
{
    fill(all_s, 1);
    run_pass<reverse_polygons>(state);
}

void BM_reverse_polygons_mixed(benchmark::State& state)
{
    fill(mixed, 7);
    run_pass<reverse_polygons>(state);
}

void BM_reverse_polygons_corrupt(benchmark::State& state)
{
    // The bad record near the end: nearly the whole image is checked and turned over.
    fill(all_s, 1, MODEL_BUFFER_RECORDS - 3);
    run_pass<reverse_polygons>(state);
}

void BM_memcpy(benchmark::State& state)
{
    fill(all_s, 1);
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the timing loop's own variable
        std::memcpy(copy_to, image, MODEL_BUFFER_SIZE);
        benchmark::DoNotOptimize(copy_to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * MODEL_BUFFER_SIZE);
}

} // namespace

BENCHMARK(BM_memcpy);
BENCHMARK(BM_reverse_polygons);
BENCHMARK(BM_reverse_polygons_mixed);
BENCHMARK(BM_reverse_polygons_corrupt);

BENCHMARK_MAIN();
