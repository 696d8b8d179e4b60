// make_demo_suite FOLDER: writes a fresh demo suite (context, tenants, leases, captions)
// into FOLDER; make_demo_suite --units-to-try names a few units worth a look.
#include <cstdio>
#include <cstring>
#include <string>

#include "suite_context_demo.h"

namespace {

void PrintUnitsToTry() {
  std::puts("Units to try (choice 1 of the profile menu):");
  for (const unitprof::DemoUnitToTry& unit : unitprof::DemoUnitsToTry()) {
    std::printf("  %-8.*s %.*s\n", static_cast<int>(unit.id.size()), unit.id.data(),
                static_cast<int>(unit.shows.size()), unit.shows.data());
  }
  std::puts(
      "Or press F2 (or the down arrow) at the number entry and find a unit by what it holds:\n"
      "cafe, dog, bike store. F1 on any screen shows its keys.");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--units-to-try") == 0) {
    PrintUnitsToTry();
    return 0;
  }
  if (argc != 2 || std::strncmp(argv[1], "-", 1) == 0) {
    std::fputs(
        "Usage: make_demo_suite FOLDER | --units-to-try\n"
        "Writes a demo suite into FOLDER (created when missing): the suite context file,\n"
        "the tenant and lease files and a DATA/ folder with the profile captions\n"
        "(UPROF.DAT) and profiles of some units (UNITDS.DAT). A folder that already holds\n"
        "a suite is not written over. --units-to-try names a few units worth a look.\n",
        argc == 2 && std::strcmp(argv[1], "--help") == 0 ? stdout : stderr);
    return argc == 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
  }
  std::string error;
  if (!unitprof::WriteDemoSuite(argv[1], error)) {
    std::fprintf(stderr, "make_demo_suite: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
