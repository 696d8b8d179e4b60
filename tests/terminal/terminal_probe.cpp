// A test program for the terminal backend: draws the CP437 glyph table and the colour table
// through the console and echoes every key as the program would read it ("0,68" for F10).
//
//   terminal_probe [--hand-off PROGRAM] [--shared PATH] [--own PATH]
//
// Keys: Ctrl+Q quits; Ctrl+T sounds a tone; Ctrl+P pauses 3 s; Ctrl+W prints a line;
// Ctrl+O hands off to PROGRAM (NEXT.EXE unless given); Ctrl+U switches the cursor between
// underline and block; Ctrl+B hides or shows it. --shared opens PATH on channel 1 as the
// suite's files are opened (kept open across a hand-off), --own on channel 4 as the
// program's own files are (closed by a hand-off).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "frame/console.h"
#include "frame/keys.h"
#include "frame/terminal/terminal_backend.h"

namespace unitprof {
namespace {

constexpr int kKeyRow = 21;
constexpr int kTextRow = 22;
constexpr int kStatusRow = 23;
constexpr int kLogRow = 24;  // the last keys, "Log: 1=0,68 2=27 ...", for bursts of keys
constexpr int kHelpRow = 25;

// Skips every error and notes the last one, so that the probe can show it.
class NotingHandler : public ErrorHandler {
 public:
  Recovery Handle(int error, int) override {
    last_error = error;
    return Recovery::kSkip;
  }
  int last_error = 0;
};

std::string KeyText(const std::string& key) {
  if (IsExtendedKey(key)) return "0," + std::to_string(static_cast<unsigned char>(key[1]));
  return key.empty() ? "none" : std::to_string(static_cast<unsigned char>(key[0]));
}

void WriteRow(Console& console, int row, const std::string& text, int fg = 7, int bg = 0) {
  console.SetColor(fg, bg);
  console.MoveCursor(row, 1);
  std::string line = text.substr(0, 80);
  line.resize(80, ' ');
  console.Write(line);
}

void DrawTables(Console& console) {
  console.SetColor(7, 0);
  console.Clear();
  WriteRow(console, 1, " Terminal probe: glyphs, colours and keys", 15, 1);
  for (int row = 0; row < 8; ++row) {
    char label[8];
    std::snprintf(label, sizeof label, "%02X  ", row * 32);
    std::string line = label;
    for (int code = row * 32; code < row * 32 + 32; ++code) {
      line += static_cast<char>(code);
      line += ' ';
    }
    WriteRow(console, 3 + row, line);
  }
  for (int bg = 0; bg < 8; ++bg) {
    console.SetColor(7, 0);
    console.MoveCursor(12 + bg, 1);
    console.Write("bg" + std::to_string(bg) + " ");
    for (int fg = 0; fg < 16; ++fg) {
      console.SetColor(fg, bg);
      console.Write(std::string(" ") + "0123456789ABCDEF"[fg] + std::to_string(bg) + " ");
    }
  }
  WriteRow(console, kKeyRow, "Key 0: none");
  WriteRow(console, kTextRow, "Text: ");
  WriteRow(console, kHelpRow,
           "^Q quit ^T tone ^P pause ^W print ^O hand-off ^U cursor shape ^B cursor on/off", 0, 7);
}

int Run(int argc, char** argv) {
  std::string hand_off = "NEXT.EXE";
  std::string shared;
  std::string own;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--hand-off") == 0) hand_off = argv[i + 1];
    if (std::strcmp(argv[i], "--shared") == 0) shared = argv[i + 1];
    if (std::strcmp(argv[i], "--own") == 0) own = argv[i + 1];
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("terminal_probe: must be started on a terminal (stdin and stdout).\n", stderr);
    return 2;
  }
  std::string error;
  auto terminal = TerminalBackend::Start(error);
  if (!terminal) {
    std::fprintf(stderr, "terminal_probe: %s\n", error.c_str());
    return 2;
  }
  Console console(*terminal);
  NotingHandler handler;
  console.InstallErrorHandler(&handler);
  if (!shared.empty()) console.OpenSharedRecordFile(1, shared, 16);
  if (!own.empty()) console.OpenRecordFile(4, own, 16);

  DrawTables(console);
  std::string text;
  std::string log;
  bool block = false;
  bool hidden = false;
  for (int count = 1;; ++count) {
    console.SetColor(7, 0);
    console.MoveCursor(kTextRow, 7 + static_cast<int>(text.size()));
    if (hidden) {
      console.HideCursor();
    } else {
      console.ShowCursor(block ? 0 : 6, 7);
    }
    const std::string key = console.WaitKey();
    // Appended piece by piece: g++ 12 at -O3 takes a literal + a temporary string for an
    // overlapping copy (a false -Wrestrict).
    const std::string number = std::to_string(count);
    std::string key_row = "Key ";
    key_row.append(number).append(": ").append(KeyText(key));
    WriteRow(console, kKeyRow, key_row);
    log.append(" ").append(number).append("=").append(KeyText(key));
    while (log.size() > 75) log.erase(0, log.find(' ', 1));
    WriteRow(console, kLogRow, "Log:" + log);
    if (key.size() != 1) continue;
    const auto code = static_cast<unsigned char>(key[0]);
    std::string status;
    handler.last_error = 0;
    switch (code) {
      case 17:  // Ctrl+Q
        return 0;
      case 20:  // Ctrl+T
        console.Tone(1000, 2);
        status = "tone done";
        break;
      case 16:  // Ctrl+P
        console.Pause(3);
        status = "pause ended";
        break;
      case 23:  // Ctrl+W
        console.PrinterWrite("probe printout");
        console.PrinterLineEnd();
        console.PrinterEndJob();
        status = "printed";
        break;
      case 15:  // Ctrl+O
        console.Close(4);
        console.HandOff(hand_off);
        status = "hand-off failed";
        break;
      case 21:  // Ctrl+U
        block = !block;
        status = block ? "block cursor" : "underline cursor";
        break;
      case 2:  // Ctrl+B
        hidden = !hidden;
        status = hidden ? "cursor hidden" : "cursor shown";
        break;
      default:
        if (code >= 32 && text.size() < 70) {
          text += key;
          console.SetColor(7, 0);
          console.MoveCursor(kTextRow, 6 + static_cast<int>(text.size()));
          console.Write(key);
        }
        continue;
    }
    if (handler.last_error != 0) status += ": error " + std::to_string(handler.last_error);
    WriteRow(console, kStatusRow, status + " (" + std::to_string(count) + ")");
  }
}

}  // namespace
}  // namespace unitprof

int main(int argc, char** argv) {
  return unitprof::Run(argc, argv);
}
