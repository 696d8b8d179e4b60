// The real terminal: ncursesw decodes the keys, the cell buffer is drawn onto the terminal
// through its terminfo strings, and the speaker, printer and hand-off are the machine's.
#pragma once

#include <memory>
#include <string>

#include "frame/platform.h"
#include "frame/printer/printer_child.h"

namespace unitprof {

// The environment it reads: TERM (an entry the machine's terminfo lacks falls back to
// xterm-256color), the locale (LANG, LC_ALL, LC_CTYPE), ESCDELAY (how long a lone Esc
// waits for a key sequence to follow; 25 ms unless set), SUITE_SOUND ("bell", the default,
// or "off"), SUITE_PALETTE ("pc", the default, or "terminal": see terminal_palette.h) and
// SUITE_PRINTER (see printer_port.h).
class TerminalBackend : public Platform {
 public:
  // Takes over the terminal on stdin/stdout. On failure returns nullptr and sets `error`.
  static std::unique_ptr<TerminalBackend> Start(std::string& error);
  // Restores the terminal (modes, cursor, colours).
  ~TerminalBackend() override;

  void Present(const ScreenBuffer& screen) override;
  std::string ReadKey(int timeout_ms) override;
  bool KeyWaiting() override;
  int64_t ClockMs() override;
  int64_t UtcClockMs() override { return UtcNowMs(); }
  SaveSource Source() override { return ThisSessionSource(); }
  void Tone(int frequency, int ticks) override;
  void Pause(int seconds) override;
  int PrinterSend(std::string_view bytes) override;
  void PrinterDropHeld() override;
  int PrinterEndJob() override;
  void PrinterAbandonJob() override;
  int HandOff(const std::string& program) override;
  FileSystem& Files() override { return files_; }

 private:
  struct State;
  TerminalBackend();
  bool Setup(std::string& error);
  void HandleEvents();
  // Reads and drops what was typed, and what ncurses holds; false when the terminal is gone.
  bool DropTypedKeys();
  // The terminal has gone: the program ends as a hang-up ends it.
  [[noreturn]] void EndForGoneTerminal();
  void TakeSize();
  void SetLeaveAndEnterBytes();
  void Repaint();
  void Flush();
  void WaitQuietly(int milliseconds);
  // ReadKey from the terminal itself, past the keys kept for the program.
  std::string ReadTerminalKey(int timeout_ms);
  // Whether a key (or a resize) waits to be read, looking at the keyboard now.
  bool KeyComing();
  // The printer's wait check: Esc gives the wait up; other keys are kept for the program, and
  // pause the wait when `pause_for_others`.
  PrinterWait EscGivesUp(bool pause_for_others);

  std::unique_ptr<State> state_;
  FileSystem files_;
};

}  // namespace unitprof
