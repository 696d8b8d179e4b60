// Numbered run-time errors, the handler that answers them, and the unwinds it can ask for.
#pragma once

namespace unitprof {

// The run-time error numbers that the console's services report and the error trap tells
// apart.
enum RunError : int {
  kIllegalArgument = 5,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kBadFileNumber = 52,  // channel not open
  kFileNotFound = 53,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,  // write-protected disk, read-only file system
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccess = 75,
  kPathNotFound = 76,
};

// How the program goes on after a failed operation.
enum class Recovery {
  kRetry,    // the same operation again, with the same values
  kSkip,     // go on after it; an operation that returns a value leaves its target unchanged
  kMenu,     // unwind whatever runs back to the profile menu
  kGiveUp,   // the user gave the failed step up at its message: back to the menu as kMenu
  kRestart,  // unwind and hand over to the restart program
};

// The one installed error trap.
class ErrorHandler {
 public:
  virtual ~ErrorHandler() = default;
  virtual Recovery Handle(int error, int line) = 0;
};

// Thrown by the console when the handler answers kMenu; caught by the menu loop.
struct BackToMenu {};

// Thrown by the console when the handler answers kGiveUp: a BackToMenu that a step can tell
// from the others on its way out (a save given up puts back what it had changed in memory).
struct GivenUp : BackToMenu {};

// Thrown by the console when the handler answers kRestart; caught by the menu loop.
struct RestartSuite {};

// An error that struck with no handler installed, or while the handler was at work.
// The program ends on it.
struct UntrappedError {
  int error;
  int line;
};

}  // namespace unitprof
