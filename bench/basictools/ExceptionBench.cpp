/*
 * Throws CException and std::runtime_error with the same message, catches both as std::exception
 * and calls what() on each, so the gap between the two rows comes from constructing, copying and
 * destroying the exception type itself.
 */
#include "basictools/Exception.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

// What one thrown-and-caught CException costs against a plain std::runtime_error.
static void BM_ThrowRuntimeError(benchmark::State& state)
{
    for (auto _ : state) {
        try {
            throw std::runtime_error("Max value must be bigger than min value");
        } catch (const std::exception& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}
BENCHMARK(BM_ThrowRuntimeError);

static void BM_ThrowCException(benchmark::State& state)
{
    for (auto _ : state) {
        try {
            throw Kestova::CException("Max value must be bigger than min value", "mapping", 31);
        } catch (const std::exception& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}
BENCHMARK(BM_ThrowCException);
