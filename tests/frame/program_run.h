// Test support for runs of the whole program: the screen as it stood at every key wait and
// every pause, and the way the run ended.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/console.h"
#include "frame/headless_backend.h"
#include "frame/program.h"
#include "frame/screen_buffer.h"
#include "frame/startup.h"
#include "frame/suite_context.h"
#include "support/test_program.h"

namespace unitprof::testing {

// The headless backend, also keeping the screen shown at each blocking key wait and at
// each pause.
class RecordingBackend : public HeadlessBackend {
 public:
  void Present(const ScreenBuffer& screen) override {
    HeadlessBackend::Present(screen);
    shown_ = screen;
  }
  std::string ReadKey(int timeout_ms) override {
    if (timeout_ms < 0) waits.push_back(shown_);
    if (timeout_ms > 0 && on_timed_wait) on_timed_wait(shown_);
    return HeadlessBackend::ReadKey(timeout_ms);
  }
  void Pause(int seconds) override {
    paused.push_back(shown_);
    HeadlessBackend::Pause(seconds);
  }

  // Called at each key wait of at most a while (the wait for another copy's lock), with the
  // screen as shown; a key typed ahead there is read by that wait.
  std::function<void(const ScreenBuffer&)> on_timed_wait;
  std::vector<ScreenBuffer> waits;   // the screen at each key wait, in order
  std::vector<ScreenBuffer> paused;  // the screen at each pause

 private:
  ScreenBuffer shown_;
};

// The program over the recording backend, with the sample context and a fresh DataPath.
struct ProgramRun {
  ProgramRun() : context(SampleContext()) { context.DataPath = data.path().string() + "/"; }

  // Runs the program until it hands off (returns the program's name) or waits for a key
  // when the script has none left (returns "").
  std::string Run() {
    try {
      RunProgram(program);
    } catch (const HandedOff& hand_off) {
      return hand_off.program;
    } catch (const ScriptExhausted&) {
      return "";
    }
  }
  std::string DataFile(const std::string& name) const { return context.DataPath + name; }

  TempDir data;
  RecordingBackend backend;
  Console console{backend};
  SuiteContext context;
  Program program{console, context};
};

// `width` characters of `row` from `column` on.
inline std::string TextAt(const ScreenBuffer& screen, int row, int column, int width) {
  return screen.RowText(row).substr(column - 1, width);
}

// Every cell of `got` as in `want`, in the same colours, and the cursor in the same place and
// shape.
inline void ExpectSameScreen(const ScreenBuffer& got, const ScreenBuffer& want) {
  EXPECT_EQ(got.TextDump(), want.TextDump());
  EXPECT_EQ(ForegroundDump(got), ForegroundDump(want));
  EXPECT_EQ(BackgroundDump(got), BackgroundDump(want));
  EXPECT_EQ(got.CursorRow(), want.CursorRow());
  EXPECT_EQ(got.CursorColumn(), want.CursorColumn());
  EXPECT_EQ(got.Shape(), want.Shape());
}

// True when every cell of `width` cells of `row` from `column` on has these colours.
inline bool ColorsAre(const ScreenBuffer& screen, int row, int column, int width, int fg, int bg) {
  for (int c = column; c < column + width; ++c) {
    if (screen.At(row, c).fg != fg || screen.At(row, c).bg != bg) return false;
  }
  return true;
}

// The row of 80 cells that `text` makes when written on row 25 from `column`: text that
// runs past column 80 carries on at column 1 of the same row, which never scrolls.
inline std::string BottomRowWith(int column, const std::string& text) {
  std::string row(ScreenBuffer::kColumns, ' ');
  for (size_t i = 0; i < text.size(); ++i) {
    row[(column - 1 + i) % ScreenBuffer::kColumns] = text[i];
  }
  return row;
}

// A captions file of seven lines, "Caption 1" to "Caption 7".
inline std::string SevenCaptions() {
  std::string file;
  for (int i = 1; i <= 7; ++i) file += "Caption " + std::to_string(i) + "\r\n";
  return file;
}

// The profile menu is on the screen, with nothing left on row 25.
inline bool ShowsTheMenu(const ScreenBuffer& screen) {
  return screen.RowText(7).find("Unit Profile Menu") != std::string::npos &&
         screen.RowText(25) == std::string(80, ' ');
}

// The disk errors the trap retries after a key, with their messages.
struct DiskCase {
  int error;
  std::string text;
};
inline const std::vector<DiskCase> kDiskCases = {{70, "Disk is write protected"},
                                                 {61, "Disk is full"},
                                                 {71, "Disk is not ready"},
                                                 {72, "Disk media error"}};

}  // namespace unitprof::testing
