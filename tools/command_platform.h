// The platform a command saves through when it uses the program's own save (unitprof-history
// --restore): no screen and no keys, the system's clocks, who runs it, the file layer; and the
// error handler that notes the first error and goes on after it.
#pragma once

#include <string>

#include "frame/platform.h"
#include "frame/run_error.h"

namespace unitprof {

class CommandPlatform : public Platform {
 public:
  void Present(const ScreenBuffer&) override {}
  // No key ever comes: "" after the wait, and Esc for a wait without end, so that nothing
  // waits for good.
  std::string ReadKey(int timeout_ms) override;
  bool KeyWaiting() override { return false; }
  int64_t ClockMs() override;
  int64_t UtcClockMs() override { return UtcNowMs(); }
  SaveSource Source() override { return ThisSessionSource(); }
  void Tone(int, int) override {}
  void Pause(int) override {}
  int PrinterSend(std::string_view) override { return kDeviceUnavailable; }
  int PrinterEndJob() override { return 0; }
  void PrinterDropHeld() override {}
  void PrinterAbandonJob() override {}
  int HandOff(const std::string&) override { return kFileNotFound; }
  FileSystem& Files() override { return files_; }

 private:
  FileSystem files_;
};

// Notes the first error with its line and skips it, and every error after it.
class NotingHandler : public ErrorHandler {
 public:
  Recovery Handle(int error, int) override {
    if (first_error == 0) first_error = error;
    return Recovery::kSkip;
  }
  int first_error = 0;
};

}  // namespace unitprof
