#pragma once
// The benchmark's header names the versions it runs: the instruction set chosen for the kernels
// (CYLMASS_INSTRUCTION_SET forces a narrower one) and the set of each kernel's version for it.
#include <benchmark/benchmark.h>

#include <span>
#include <string>

#include "calc/sum/ChangePoints.h"
#include "calc/sum/GrowthLanes.h"
#include "calc/sum/InstructionSets.h"
#include "calc/sum/LaneExactPassVersions.h"
#include "calc/sum/TermBatches.h"

namespace bench_context {

template <class F>
std::string VersionName(const char* kernel, std::span<const KernelVersion<F>> versions)
{
    const KernelVersion<F>& v = ChosenVersion(versions);
    return std::string(kernel) + "=" + (v.version == nullptr ? "none" : InstructionSetName(v.set));
}

// Registered before main runs, so that benchmark_main's header has it too.
inline const bool kAdded = [] {
    benchmark::AddCustomContext("instruction_set", InstructionSetName(ChosenInstructionSet()));
    benchmark::AddCustomContext("kernel_versions", VersionName("change_points", ChangePointVersions()) + " " +
                                                       VersionName("term_batches", BatchDeciderVersions()) + " " +
                                                       VersionName("growth_lanes", TieFreeAdderVersions()) + " " +
                                                       VersionName("lanes", LaneVersions()));
    return true;
}();

}  // namespace bench_context
