// make_demo_suite FOLDER: writes a fresh demo suite (context, tenants, leases, captions)
// into FOLDER.
#include <cstdio>
#include <cstring>
#include <string>

#include "suite_context_demo.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::strncmp(argv[1], "-", 1) == 0) {
    std::fputs(
        "Usage: make_demo_suite FOLDER\n"
        "Writes a demo suite into FOLDER (created when missing): the suite context file,\n"
        "the tenant and lease files and a DATA/ folder with the profile captions\n"
        "(UPROF.DAT) and profiles of some units (UNITDS.DAT). A folder that already holds\n"
        "a suite is not written over.\n",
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
