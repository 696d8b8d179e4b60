// The test backend: scripted keys, recorded tones, pauses, printer bytes and hand-offs, and
// a fake clock.
#pragma once

#include <deque>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "frame/platform.h"

namespace unitprof {

// Thrown when the program waits for a key and the script has none left: the test ends
// with a clear failure instead of hanging. Carries the screen as it stood.
struct ScriptExhausted {
  std::string screen;
};

// Thrown by a successful hand-off, which ends the program under test.
struct HandedOff {
  std::string program;
};

struct ToneRecord {
  int frequency;
  int ticks;
  bool operator==(const ToneRecord&) const = default;
};

class HeadlessBackend : public Platform {
 public:
  // The file layer notes what it syncs, links and renames (Files().Journal()).
  HeadlessBackend() { files_.KeepJournal(); }

  // Keys. Scripted keys are typed one at a time, each when the program waits for a key;
  // typed-ahead keys are already waiting, so a read without waiting sees them. A read that
  // waits at most a while sees only typed-ahead keys; without one it moves the clock on by
  // its wait.
  void Script(std::initializer_list<std::string> keys);
  void Script(const std::vector<std::string>& keys);
  void ScriptText(std::string_view text);  // every byte one key
  // UTF-8 text typed as the terminal reads it from the keyboard: each character one key,
  // the key TypedKey gives for it (a code page 437 byte, or kUntypableKey). A malformed
  // sequence gives kUntypableKey for its first byte.
  void ScriptTyped(std::string_view utf8);
  void TypeAhead(const std::string& key);
  size_t KeysLeft() const { return scripted_.size() + waiting_.size(); }

  // The fake clock: each reading moves it on by `step_ms` (a frame unless set, so that a
  // screen paced to a frame is shown at every chance).
  void SetClockStep(int step_ms) { clock_step_ms_ = step_ms; }
  void AdvanceClock(int ms) { clock_ms_ += ms; }

  // The fake time of day: the next reading gives `utc_ms` (2025-01-06T09:00:00Z unless set),
  // each one after it a second more; and the user, terminal and host a save is noted with.
  void SetUtcClock(int64_t utc_ms) { utc_ms_ = utc_ms - 1000; }
  void SetSource(const SaveSource& source) { source_ = source; }

  // Programs a hand-off can start; any other name fails with error 53.
  void InstallProgram(const std::string& name) { programs_.insert(name); }

  // The next `count` printer outputs fail with `error`.
  void FailPrinter(int count, int error);
  // The next `count` ends of a print run fail with `error` (a PDF that cannot be written).
  void FailPrinterEndJob(int count, int error);
  // The next `count` ends of a print run are paused as a slow printer's end is when a key
  // comes (each while a key is typed ahead; none without one).
  void PausePrinterEndJob(int count) { printer_end_pauses_ = count; }
  // Held printer bytes let go (N at the spacebar's question).
  int PrinterDrops() const { return printer_drops_; }
  // The screen as shown when each end of a print run was tried.
  const std::vector<ScreenBuffer>& PrinterEndScreens() const { return printer_end_screens_; }

  const std::vector<ToneRecord>& Tones() const { return tones_; }
  void ClearTones() { tones_.clear(); }
  const std::vector<int>& Pauses() const { return pauses_; }
  const std::string& Printed() const { return printed_; }
  // Print runs ended, whether finished or abandoned; and of them, the abandoned ones.
  int PrinterJobsEnded() const { return printer_jobs_ended_; }
  int PrinterJobsAbandoned() const { return printer_jobs_abandoned_; }
  const std::vector<std::string>& HandOffs() const { return hand_offs_; }
  int Presents() const { return presents_; }
  const ScreenBuffer& LastPresented() const { return last_screen_; }

  // Platform.
  void Present(const ScreenBuffer& screen) override;
  std::string ReadKey(int timeout_ms) override;
  bool KeyWaiting() override { return !waiting_.empty(); }
  int64_t ClockMs() override { return clock_ms_ += clock_step_ms_; }
  int64_t UtcClockMs() override { return utc_ms_ += 1000; }
  SaveSource Source() override { return source_; }
  void Tone(int frequency, int ticks) override;
  void Pause(int seconds) override;
  int PrinterSend(std::string_view bytes) override;
  void PrinterDropHeld() override { ++printer_drops_; }
  int PrinterEndJob() override;
  void PrinterAbandonJob() override;
  int HandOff(const std::string& program) override;
  FileSystem& Files() override { return files_; }

 private:
  std::deque<std::string> scripted_;
  std::deque<std::string> waiting_;
  std::set<std::string> programs_;
  std::vector<ToneRecord> tones_;
  std::vector<int> pauses_;
  std::string printed_;
  int printer_failures_ = 0;
  int printer_error_ = 0;
  int printer_end_failures_ = 0;
  int printer_end_error_ = 0;
  int printer_end_pauses_ = 0;
  int printer_drops_ = 0;
  std::vector<ScreenBuffer> printer_end_screens_;
  int printer_jobs_ended_ = 0;
  int printer_jobs_abandoned_ = 0;
  std::vector<std::string> hand_offs_;
  int presents_ = 0;
  ScreenBuffer last_screen_;
  int64_t clock_ms_ = 0;
  int clock_step_ms_ = 16;
  int64_t utc_ms_ = 1736154000000 - 1000;
  SaveSource source_ = {"tester", "pts/0", "headless"};
  FileSystem files_;
};

// Colour dumps parallel to ScreenBuffer::TextDump: one character per cell, the foreground
// as 0-9, A-V (16 and up blink) and the background as 0-9, A-F.
std::string ForegroundDump(const ScreenBuffer& screen);
std::string BackgroundDump(const ScreenBuffer& screen);

}  // namespace unitprof
