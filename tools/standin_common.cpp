// The stand-ins' shared start: context file, terminal check.
#include "standin_common.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace unitprof::standin {

std::unique_ptr<TerminalBackend> StartStandin(const char* program, SuiteContext& context) {
  const char* path = std::getenv("SUITE_CONTEXT");
  // An empty value counts as unset.
  if (path == nullptr || *path == '\0') {
    std::fprintf(stderr, "%s: SUITE_CONTEXT is not set; run ./demo to start the demo suite.\n",
                 program);
    return nullptr;
  }
  std::string error;
  if (!LoadSuiteContext(path, context, error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return nullptr;
  }
  // Checked before the backend takes over the terminal, so this message and the earlier ones are
  // printed on an untouched screen.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "%s: must be started on a terminal (stdin and stdout).\n", program);
    return nullptr;
  }
  auto terminal = TerminalBackend::Start(error);
  // A failed start falls through to the return with a null pointer, which callers must test before
  // building a Console on it.
  if (!terminal) std::fprintf(stderr, "%s: %s\n", program, error.c_str());
  return terminal;
}

}  // namespace unitprof::standin
