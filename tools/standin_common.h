// What the suite's stand-in programs share: the context, the terminal, a simple error trap,
// the title lines.
#pragma once

#include <memory>
#include <string>

#include "frame/console.h"
#include "frame/suite_context.h"
#include "frame/terminal/terminal_backend.h"
#include "standin_titles.h"

namespace unitprof::standin {

// Remembers the last error and lets the program go on after it: a stand-in reports a failed
// hand-off on its own screen.
class RememberError : public ErrorHandler {
 public:
  Recovery Handle(int error, int) override {
    last_error = error;
    return Recovery::kSkip;
  }
  int last_error = 0;
};

// Reads the context file named by SUITE_CONTEXT and takes over the terminal; on failure
// prints why (prefixed by `program`) and returns nullptr.
std::unique_ptr<TerminalBackend> StartStandin(const char* program, SuiteContext& context);

}  // namespace unitprof::standin
