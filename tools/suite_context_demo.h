// The demo suite: a fictional estate's context file, occupant file and term file, and the
// program's captions file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace unitprof {

// The names of the demo suite's files inside its folder.
inline constexpr char kDemoContextFile[] = "SUITE.CTX";
inline constexpr char kDemoOccupantFile[] = "TENANTS.DAT";
inline constexpr char kDemoTermFile[] = "LEASES.DAT";
inline constexpr char kDemoDataFolder[] = "DATA";

// Writes a fresh demo suite into `folder` (created when missing): the context file, the
// occupant and term files and the data folder with the captions file UPROF.DAT and
// profiles for about a third of the units (UNITDS.DAT). A folder that already holds a suite
// is left as it is and the call fails. On failure returns false and sets `error`.
bool WriteDemoSuite(const std::string& folder, std::string& error);

// A unit of the demo suite worth a look, and what it shows.
struct DemoUnitToTry {
  std::string_view id;
  std::string_view shows;
};
// A few units that show the review screen's cases, for the demo's first screen.
const std::vector<DemoUnitToTry>& DemoUnitsToTry();

}  // namespace unitprof
