/*
 * Times number parsing and formatting one call at a time, over a small fixed mix of tokens taken
 * in rotation. The parse benchmarks read the token strings directly; the format benchmarks read
 * the numbers parsed from those same strings, so both sides work on the same data. The plain and
 * the reference functions run through one shared template each, which keeps their loops identical
 * and their times comparable.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/numbers/in_place.h"

namespace {

using meshmill::Extended;

// Tokens as the render files carry them.
const std::vector<std::string>& Tokens() {
    static const std::vector<std::string> tokens{"-12.345678", "1.234567e+02", "0.000000", "-0.707107",
                                                 "123.456789", "-9.876543e-01", "42", "3.14159265358979"};
    return tokens;
}

const std::vector<Extended>& Values() {
    // Parsed once, on the first call. Callers fetch the list before their timed loop, so the
    // parsing is not measured. The scope is opened here because DisplayNumber may be the first
    // caller and opens none.
    static const std::vector<Extended> values = [] {
        std::vector<Extended> v;
        meshmill::PointScope scope;
        for (const auto& t : Tokens()) v.push_back(meshmill::ParseNumber(t));
        return v;
    }();
    return values;
}

template <Extended (*Function)(std::string_view)>
void ParseTokens(benchmark::State& state) {
    meshmill::PointScope scope;
    const auto& tokens = Tokens();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Function(tokens[i]));
        // With eight tokens the index runs 0 to 7, then (7 + 1) % 8 returns it to 0.
        i = (i + 1) % tokens.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ParseTokens<meshmill::ParseNumber>)->Name("ParseNumber");
BENCHMARK(ParseTokens<meshmill::ParseNumberReference>)->Name("ParseNumberReference");

void ParseLongToken(benchmark::State& state) {
    meshmill::PointScope scope;
    // 29 significant digits, more than a 64-bit integer holds, with a large negative exponent.
    const std::string token = "1.2345678901234567890123456789e-300";
    for (auto _ : state) benchmark::DoNotOptimize(meshmill::ParseNumber(token));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ParseLongToken);

template <meshmill::ShortLine (*Function)(Extended, std::string_view)>
void FormatValues(benchmark::State& state) {
    meshmill::PointScope scope;
    const auto& values = Values();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Function(values[i], "0.0000"));
        i = (i + 1) % values.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FormatValues<meshmill::FormatNumber>)->Name("FormatNumber");
BENCHMARK(FormatValues<meshmill::FormatNumberReference>)->Name("FormatNumberReference");

void PutCoordinate(benchmark::State& state) {
    meshmill::PointScope scope;
    const auto& values = Values();
    char buf[meshmill::MaxCoordinateText];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(meshmill::PutCoordinate(values[i], buf));
        // Nothing here reads buf; the barrier keeps the compiler from treating the stores as dead.
        benchmark::ClobberMemory();
        i = (i + 1) % values.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PutCoordinate);

void DisplayNumber(benchmark::State& state) {
    const auto& values = Values();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(meshmill::DisplayNumber(values[i]));
        i = (i + 1) % values.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DisplayNumber);

}  // namespace
