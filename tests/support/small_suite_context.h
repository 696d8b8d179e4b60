// Test support: the context file of the small suite of flats the end-to-end and command
// tests run on.
#pragma once

#include <string>
#include <vector>

namespace unitprof::testing {

// The context file of a suite of flats whose identifiers are `units`: its data in DATA/,
// tenants in TENANTS.DAT (15,6,30,30,30,4,10) and leases in LEASES.DAT (3,3), each under
// `folder` (given with its trailing separator), or relative to the working folder when that
// is empty.
std::string SmallSuiteContext(const std::vector<std::string>& units,
                              const std::string& folder = "");

}  // namespace unitprof::testing
