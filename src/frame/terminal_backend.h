// The real terminal: ncursesw for keys, the cell buffer drawn onto the terminal.
#pragma once

#include <memory>
#include <string>

#include "frame/platform.h"

namespace unitprof {

class TerminalBackend : public Platform {
 public:
  // Takes over the terminal on stdin/stdout. On failure returns nullptr and sets `error`.
  static std::unique_ptr<TerminalBackend> Start(std::string& error);
  // Restores the terminal (modes, cursor, colours).
  ~TerminalBackend() override;

  void Present(const ScreenBuffer& screen) override;
  std::string ReadKey(int timeout_ms) override;
  void Tone(int frequency, int ticks) override;
  void Pause(int seconds) override;
  int PrinterSend(std::string_view bytes) override;
  void PrinterEndJob() override;
  int HandOff(const std::string& program) override;
  FileSystem& Files() override { return files_; }

 private:
  TerminalBackend() = default;
  FileSystem files_;
};

}  // namespace unitprof
