// The main() of the benchmarks: Google Benchmark's, after the process-wide defaults the tests use
// too (the software GPU backend, the FreeType text engine).

#include <benchmark/benchmark.h>

#include "support/ProcessDefaults.h"
#include "WindowStartUpBench.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    testsupport::installProcessDefaults();
    if (const int status = runWindowStartUpIfAsked(); status >= 0) return status;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
