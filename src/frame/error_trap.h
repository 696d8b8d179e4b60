// The program's one error trap: what a failed step shows and where the program goes on.
#pragma once

#include "frame/program.h"
#include "frame/run_error.h"

namespace unitprof {

// Decides from the error number and the line of the failed step: a missing captions file
// is created and opened again, a read past the end is skipped, printer and disk faults
// are retried after their messages, missing data files and programs go back to the menu,
// anything else shows the error and its line and restarts the suite.
class ErrorTrap : public ErrorHandler {
 public:
  explicit ErrorTrap(Program& program) : program_(program) {}
  Recovery Handle(int error, int line) override;

 private:
  Program& program_;
};

}  // namespace unitprof
