// The benchmarks' suite of 900 units, U1 to U900: its context, with the colours and the
// layouts of the test suites.
#pragma once

#include <string>

#include "frame/suite_context.h"
#include "support/test_program.h"

namespace unitprof {

inline constexpr int kBenchUnits = 900;

// The suite's context, its files in `folder`: the data (DataPath), the occupant file
// OCCUPANT.DAT (15,6,30,30,30,4,10) and the term file LEASES.DAT (two packed dates); the
// nouns, colours and layouts are the test suites' own.
inline SuiteContext BenchContext(const std::string& folder) {
  SuiteContext context = testing::SampleContext();
  context.DataPath = folder + "/";
  context.UnitCount = kBenchUnits;
  for (int n = 1; n <= kBenchUnits; ++n) context.UnitNumbers[n] = "U" + std::to_string(n);
  context.OccupantFile = context.DataPath + "OCCUPANT.DAT";
  context.TermFile = context.DataPath + "LEASES.DAT";
  return context;
}

}  // namespace unitprof
