// The benchmarks' suite of 900 units, U1 to U900: its context, with the colours and the
// layouts of the test suites.
#pragma once

#include <string>

#include "frame/suite_context.h"

namespace unitprof {

inline constexpr int kBenchUnits = 900;

// The suite's context, its files in `folder`: the data (DataPath), the occupant file
// OCCUPANT.DAT (15,6,30,30,30,4,10) and the term file LEASES.DAT (two packed dates).
inline SuiteContext BenchContext(const std::string& folder) {
  SuiteContext context;
  context.AsOfDate = "12-22-2026";
  context.TitleLine1 = "Harbour View Estates";
  context.TitleLine2 = "Property Management Suite";
  context.OccupantNoun = "Tenant";
  context.UnitNoun = "Unit";
  context.TermNoun = "Lease";
  context.DataPath = folder + "/";
  context.EnterKeyName = "Enter";
  context.UnitCount = kBenchUnits;
  for (int n = 1; n <= kBenchUnits; ++n) context.UnitNumbers[n] = "U" + std::to_string(n);
  context.ColorAccentBack = 3;
  context.ColorFrame = 9;
  context.ColorHeading = 10;
  context.ColorLabel = 11;
  context.ColorText = 15;
  context.ColorTitle = 1;
  context.ColorItem = 14;
  context.ColorErrorBack = 4;
  context.CursorTopOverwrite = 6;
  context.CursorBottom = 7;
  context.CursorTopInsert = 3;
  context.OccupantFile = context.DataPath + "OCCUPANT.DAT";
  context.OccupantLayout = {15, 6, 30, 30, 30, 4, 10};
  context.OccupantFields.assign(8, "");
  context.TermFile = context.DataPath + "LEASES.DAT";
  context.TermLayout = {3, 3};
  context.TermStartField = 1;
  context.TermEndField = 2;
  return context;
}

}  // namespace unitprof
