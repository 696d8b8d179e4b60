// The program's version.
#pragma once

namespace unitprof {
inline constexpr char kVersion[] = "0.1.0";
}
