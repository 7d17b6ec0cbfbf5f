// Counts every heap allocation of a benchmark program: linking this replaces the global operator new.
#pragma once

namespace kelvo_bench {

long long AllocationCount();

}  // namespace kelvo_bench
