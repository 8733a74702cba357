/*
 * Installs the Qt event dispatcher, then parses the benchmark flags, stops on unknown ones and
 * runs the registered benchmarks.
 */
#include "data/db/event_dispatcher.h"

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    useQtEventDispatcher();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
