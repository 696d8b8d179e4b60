// The terminal backend in real terminals: the probe program in tmux panes of 80 x 25, under
// the TERM values users have (xterm, tmux, screen, over ssh), read back with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "frame/cp437.h"
#include "frame/terminal/terminal_painter.h"
#include "support/pdf_text.h"
#include "tmux_session.h"

namespace unitprof {
namespace {

using testing::RunProgram;
using testing::TmuxOptions;
using testing::TmuxSession;

constexpr int kLogRow = 24;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder for the test's files, removed at the end.
struct Folder {
  Folder() {
    char pattern[] = "/tmp/unitprof-probe-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string File(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

// The probe in a tmux pane.
struct Probe {
  explicit Probe(TmuxOptions options = {}, std::vector<std::string> args = {},
                 std::vector<std::string> wrapper = {})
      : tmux(Command(std::move(wrapper), std::move(args)), std::move(options)) {}

  static std::vector<std::string> Command(std::vector<std::string> wrapper,
                                          const std::vector<std::string>& args) {
    std::vector<std::string> command = std::move(wrapper);
    command.push_back(TERMINAL_PROBE);
    command.insert(command.end(), args.begin(), args.end());
    return command;
  }
  // The tables are drawn and the probe waits for keys.
  bool Ready() { return tmux.ok() && tmux.WaitForText("Key 0: none"); }
  // Sends `key` (a tmux key name) and returns the probe's echo of it ("0,68"); "" if none.
  std::string Press(const std::string& key) {
    tmux.SendKeys({key});
    return NextEcho();
  }
  // The echo of the next key, from the probe's log row (a burst of keys passes the key row
  // too fast to be seen there).
  std::string NextEcho() {
    const std::string entry = " " + std::to_string(++keys) + "=";
    std::string echo;
    tmux.WaitUntil([&](const std::string&) {
      const std::string log = tmux.Row(kLogRow);
      const size_t at = log.find(entry);
      if (at == std::string::npos) return false;
      const size_t start = at + entry.size();
      echo = log.substr(start, log.find(' ', start) - start);
      return true;
    });
    return echo;
  }
  // Waits for the status line of the `keys`-th key to read `status`.
  bool WaitForStatus(const std::string& status) {
    return tmux.WaitForText(status + " (" + std::to_string(keys) + ")");
  }

  TmuxSession tmux;
  int keys = 0;
};

// Row `row` of the glyph table as the probe draws it, in UTF-8.
std::string GlyphRow(int row) {
  char label[8];
  std::snprintf(label, sizeof label, "%02X  ", row * 32);
  std::string text = label;
  for (int code = row * 32; code < row * 32 + 32; ++code) {
    text += Utf8Encode(Cp437Glyph(static_cast<unsigned char>(code))) + " ";
  }
  text.erase(text.find_last_not_of(' ') + 1);  // as Screen() gives it, without trailing blanks
  return text;
}

// The first `count` rows of a screen.
std::string FirstRows(const std::string& screen, int count) {
  size_t end = 0;
  for (int i = 0; i < count && end != std::string::npos; ++i) end = screen.find('\n', end + 1);
  return screen.substr(0, end);
}

// The colours of each cell of capture-pane -e output, row by row.
std::vector<std::vector<TerminalAttr>> ParseColors(const std::string& capture) {
  std::vector<std::vector<TerminalAttr>> rows;
  for (const auto& cells : testing::ParseCells(capture)) {
    rows.emplace_back();
    for (const testing::TmuxCell& cell : cells) {
      rows.back().push_back(TerminalAttr{cell.fg, cell.bg, cell.bold, cell.reverse});
    }
  }
  return rows;
}

// stty -a shows the modes the program changes as the user's shell has them.
bool ModesRestored(const std::string& screen) {
  std::istringstream words(screen);
  std::vector<std::string> seen{std::istream_iterator<std::string>(words), {}};
  for (const char* mode : {"icanon", "echo", "isig", "opost", "icrnl", "ixon", "iexten"}) {
    if (std::find(seen.begin(), seen.end(), mode) == seen.end()) return false;
  }
  return true;
}

class KeysUnderTerm : public ::testing::TestWithParam<const char*> {};

// Every key the program knows, as tmux sends it (the sequences of xterm, which terminfo
// entries name differently or not at all).
TEST_P(KeysUnderTerm, ReadAsTheDosKeyboardGivesThem) {
  Probe probe({.term = GetParam()});
  ASSERT_TRUE(probe.Ready()) << probe.tmux.Screen();
  struct Case {
    const char* key;
    const char* echo;
  };
  const Case cases[] = {
      {"F10", "0,68"},   {"C-End", "0,117"}, {"BTab", "0,15"},    {"Escape", "27"},
      {"IC", "0,82"},    {"DC", "0,83"},     {"Home", "0,71"},    {"End", "0,79"},
      {"Up", "0,72"},    {"Down", "0,80"},   {"Left", "0,75"},    {"Right", "0,77"},
      {"Enter", "13"},   {"C-j", "10"},      {"BSpace", "8"},     {"C-h", "8"},
      {"Tab", "9"},      {"C-c", "3"},       {"a", "97"},         {"F1", "0,59"},
      {"PPage", "0,73"}, {"NPage", "0,81"},  {"C-Home", "0,119"},
  };
  for (const Case& c : cases) EXPECT_EQ(probe.Press(c.key), c.echo) << c.key;
  // A lone Esc is a key of its own, even with another key right behind it.
  probe.tmux.SendKeys({"Escape", "x"});
  EXPECT_EQ(probe.NextEcho(), "27");
  EXPECT_EQ(probe.NextEcho(), "120");
  // A key sequence unknown to the entry is no key: not an Esc and no typed text.
  probe.tmux.SendKeys({"M-F10", "C-S-F7", "b"});
  EXPECT_EQ(probe.NextEcho(), "98");
  probe.tmux.SendText("zé");
  EXPECT_EQ(probe.NextEcho(), "122");
  EXPECT_EQ(probe.NextEcho(), "130");
  // A character that code page 437 lacks, and the glyphs of Esc and Enter, are one key each
  // of code 0, which every screen refuses with the error tone: not dropped, and neither Esc
  // nor typed text.
  probe.tmux.SendText("€←中♪");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(probe.NextEcho(), "0") << i;
  probe.tmux.SendText("½");
  EXPECT_EQ(probe.NextEcho(), "171");
  EXPECT_TRUE(probe.tmux.WaitForText("Text: axbzé½"));
}

// In a Latin-1 locale on a Latin-1 terminal (luit between it and tmux), typed characters
// come through the locale's character set: the letters code page 437 has as its bytes, the
// others as the key of code 0.
TEST(ProbeKeys, ReadThroughTheLocalesCharacterSet) {
  Probe probe({.lang = "en_US.ISO-8859-1"}, {}, {LUIT_PROGRAM, "-encoding", "ISO-8859-1", "--"});
  ASSERT_TRUE(probe.Ready()) << probe.tmux.Screen();
  probe.tmux.SendText("zéÄü½£øß©");
  for (const char* echo : {"122", "130", "142", "129", "171", "156", "0", "225", "0"}) {
    EXPECT_EQ(probe.NextEcho(), echo);
  }
  EXPECT_TRUE(probe.tmux.WaitForText("Text: zéÄü½£ß"));
}

INSTANTIATE_TEST_SUITE_P(Terms, KeysUnderTerm,
                         ::testing::Values("xterm-256color", "screen-256color", "tmux-256color"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

// The glyphs of all 256 codes, whatever the locale says, and with TERM unknown here.
TEST(ProbeScreen, ShowsEveryGlyph) {
  struct Case {
    const char* term;
    const char* lang;
  };
  for (const Case& c : {Case{"xterm-256color", "C.UTF-8"}, Case{"xterm-256color", "C"},
                        Case{"tmux-256color", "POSIX"}, Case{"no-such-terminal", "C.UTF-8"}}) {
    SCOPED_TRACE(std::string(c.term) + " " + c.lang);
    Probe probe({.term = c.term, .lang = c.lang});
    ASSERT_TRUE(probe.Ready()) << probe.tmux.Screen();
    for (int row = 0; row < 8; ++row) EXPECT_EQ(probe.tmux.Row(3 + row), GlyphRow(row)) << row;
    EXPECT_EQ(probe.Press("F10"), "0,68");
  }
}

// Each cell of the colour table in the terminal colours of its DOS pair: by default the PC's
// where the terminal has 256 colours, with SUITE_PALETTE=terminal the terminal's own.
TEST(ProbeScreen, ShowsEveryColourPair) {
  struct Case {
    const char* term;
    int colors;
    TerminalPalette palette;
  };
  for (const Case& c :
       {Case{"xterm-256color", 256, TerminalPalette::kPc},
        Case{"xterm-256color", 256, TerminalPalette::kTerminal},
        Case{"xterm", 8, TerminalPalette::kPc}, Case{"xterm", 8, TerminalPalette::kTerminal}}) {
    const bool own = c.palette == TerminalPalette::kTerminal;
    SCOPED_TRACE(std::string(c.term) + (own ? " SUITE_PALETTE=terminal" : ""));
    TmuxOptions options{.term = c.term};
    if (own) options.env.emplace_back("SUITE_PALETTE", "terminal");
    Probe probe(options);
    ASSERT_TRUE(probe.Ready()) << probe.tmux.Screen();
    const auto rows = ParseColors(probe.tmux.ScreenWithColors());
    ASSERT_GE(rows.size(), 20u);
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        const std::vector<TerminalAttr>& cells = rows[11 + bg];
        const size_t digit = 6 + 4 * fg;  // the fg digit of " F b "
        ASSERT_GT(cells.size(), digit);
        EXPECT_EQ(cells[digit], AttrForColors(fg, bg, c.colors, c.palette)) << fg << " on " << bg;
      }
    }
  }
}

TEST(ProbeScreen, CursorStandsVisibleWhereTheBufferHasIt) {
  Folder folder;
  Probe probe;
  ASSERT_TRUE(probe.Ready());
  probe.tmux.RecordOutput(folder.File("output"));
  EXPECT_EQ(probe.tmux.Query("#{cursor_x},#{cursor_y},#{cursor_flag}"), "6,21,1");
  probe.tmux.SendText("ab");
  probe.NextEcho();
  probe.NextEcho();
  EXPECT_TRUE(probe.tmux.WaitUntil([&](const std::string&) {
    return probe.tmux.Query("#{cursor_x},#{cursor_y},#{cursor_flag}") == "8,21,1";
  }));
  probe.Press("C-b");
  ASSERT_TRUE(probe.WaitForStatus("cursor hidden"));
  EXPECT_EQ(probe.tmux.Query("#{cursor_flag}"), "0");
  probe.Press("C-b");
  probe.Press("C-u");
  ASSERT_TRUE(probe.WaitForStatus("block cursor"));
  EXPECT_EQ(probe.tmux.Query("#{cursor_flag}"), "1");
  probe.Press("C-u");
  ASSERT_TRUE(probe.WaitForStatus("underline cursor"));
  const std::string sent = ReadAll(folder.File("output"));
  const size_t block = sent.find("\033[1 q");
  EXPECT_NE(block, std::string::npos);
  EXPECT_NE(sent.find("\033[3 q", block), std::string::npos);
}

// Smaller: a notice, and keys typed at it dropped (they would act on a screen no one sees);
// back to 80 x 25 or larger: the screen as it was.
TEST(ProbeScreen, ResizeShowsNoticeThenTheScreenIntact) {
  Probe probe;
  ASSERT_TRUE(probe.Ready());
  probe.Press("q");
  const std::string before = probe.tmux.Screen();
  probe.tmux.Resize(60, 20);
  ASSERT_TRUE(probe.tmux.WaitForText("at least 80 x 25")) << probe.tmux.Screen();
  probe.tmux.SendKeys({"w", "Enter"});
  probe.tmux.Resize(80, 25);
  ASSERT_TRUE(probe.tmux.WaitForText(GlyphRow(7))) << probe.tmux.Screen();
  EXPECT_EQ(FirstRows(probe.tmux.Screen(), 20), FirstRows(before, 20));
  EXPECT_EQ(probe.Press("x"), "120");
  EXPECT_TRUE(probe.tmux.WaitForText("Key 2: 120")) << probe.tmux.Screen();
  // Larger: the screen at the top left, the rest blank.
  probe.tmux.Resize(100, 30);
  ASSERT_TRUE(probe.tmux.WaitUntil([&](const std::string&) {
    return probe.tmux.Query("#{pane_width}x#{pane_height}") == "100x30";
  }));
  ASSERT_TRUE(probe.tmux.WaitForText(GlyphRow(0))) << probe.tmux.Screen();
  EXPECT_EQ(FirstRows(probe.tmux.Screen(), 20), FirstRows(before, 20));
  EXPECT_EQ(probe.tmux.Row(26), "");
  EXPECT_EQ(probe.Press("F10"), "0,68");
}

// However the probe ends, the terminal is given back: modes, main screen, visible cursor.
TEST(ProbeExit, TerminalRestoredOnEveryWayOut) {
  struct Case {
    int signal;  // 0: Ctrl+Q, the probe's own way out
    int status;
  };
  for (const Case& c : {Case{0, 0}, Case{SIGTERM, 128 + SIGTERM}, Case{SIGHUP, 128 + SIGHUP},
                        Case{SIGINT, 128 + SIGINT}, Case{SIGSEGV, 128 + SIGSEGV}}) {
    SCOPED_TRACE(c.signal);
    Probe probe({}, {},
                {"sh", "-c", "ulimit -c 0; \"$@\"; echo \"exit=$?\"; stty -a; sleep 60", "sh"});
    ASSERT_TRUE(probe.Ready()) << probe.tmux.Screen();
    if (c.signal == 0) {
      probe.tmux.SendKeys({"C-q"});
    } else {
      const int pid = testing::ChildPid(probe.tmux.ProgramPid());
      ASSERT_GT(pid, 0);
      kill(pid, c.signal);
    }
    ASSERT_TRUE(probe.tmux.WaitForText("exit=" + std::to_string(c.status))) << probe.tmux.Screen();
    ASSERT_TRUE(probe.tmux.WaitForText("speed"));
    EXPECT_TRUE(ModesRestored(probe.tmux.Screen())) << probe.tmux.Screen();
    EXPECT_EQ(probe.tmux.Query("#{alternate_on},#{cursor_flag}"), "0,1");
  }
}

// Stopped from outside (Ctrl+Z is a key), the terminal is the shell's; continued, the
// program's again, with its screen. (Under a shell with job control, as a user has it.)
TEST(ProbeExit, StopGivesTheTerminalBackAndContinueRedraws) {
  Probe probe({}, {},
              {"bash", "-c", "set -m; \"$@\"; echo stopped; stty -a; read line; fg", "bash"});
  ASSERT_TRUE(probe.Ready());
  EXPECT_EQ(probe.Press("C-z"), "26");
  const int pid = testing::ChildPid(probe.tmux.ProgramPid());
  ASSERT_GT(pid, 0);
  kill(pid, SIGTSTP);
  ASSERT_TRUE(probe.tmux.WaitForText("speed")) << probe.tmux.Screen();
  EXPECT_TRUE(ModesRestored(probe.tmux.Screen())) << probe.tmux.Screen();
  EXPECT_EQ(probe.tmux.Query("#{alternate_on},#{cursor_flag}"), "0,1");
  probe.tmux.SendKeys({"Enter"});  // the shell's read, then fg
  ASSERT_TRUE(probe.tmux.WaitForText(GlyphRow(7))) << probe.tmux.Screen();
  EXPECT_EQ(probe.Press("Enter"), "13");
}

TEST(ProbeStart, RefusesWhatItCannotRunOn) {
  std::string output;
  std::string error;
  EXPECT_EQ(RunProgram({TERMINAL_PROBE}, &output, &error), 2);
  EXPECT_EQ(error, "terminal_probe: must be started on a terminal (stdin and stdout).\n");
  EXPECT_EQ(output, "");

  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    std::string term;
    const char* message;
  };
  const Case cases[] = {
      {{}, "dumb", "cannot place the cursor"},
      {{{"SUITE_SOUND", "loud"}}, "xterm-256color", "SUITE_SOUND is 'loud'"},
      {{{"SUITE_PALETTE", "cga"}},
       "xterm-256color",
       "SUITE_PALETTE is 'cga'; it may be pc (the default) or terminal."},
  };
  for (const Case& c : cases) {
    // The probe ends before tmux may have noted its process, so the shell tells its status.
    Probe probe({.term = c.term, .env = c.env}, {},
                {"sh", "-c", "\"$@\"; echo \"exit=$?\"; sleep 60", "sh"});
    EXPECT_TRUE(probe.tmux.WaitForText("exit=2")) << probe.tmux.ScreenAndHistory();
    EXPECT_NE(probe.tmux.ScreenAndHistory().find(c.message), std::string::npos)
        << probe.tmux.ScreenAndHistory();
  }
}

// Each tone that is not silence rings the bell once, unless the sound is off; a pause ends
// on a key, which it uses up.
TEST(ProbeSpeaker, BellRingsPerToneUnlessOff) {
  struct Case {
    const char* sound;
    int bells;
  };
  for (const Case& c : {Case{"", 2}, Case{"bell", 2}, Case{"off", 0}}) {
    SCOPED_TRACE(c.sound);
    Folder folder;
    Probe probe({.env = {{"SUITE_SOUND", c.sound}}});
    ASSERT_TRUE(probe.Ready());
    probe.tmux.RecordOutput(folder.File("output"));
    probe.Press("C-t");
    ASSERT_TRUE(probe.WaitForStatus("tone done"));
    probe.Press("C-t");
    ASSERT_TRUE(probe.WaitForStatus("tone done"));
    const std::string sent = ReadAll(folder.File("output"));
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\a'), c.bells);
  }
}

TEST(ProbeSpeaker, PauseEndsOnAKeyAndUsesItUp) {
  Probe probe;
  ASSERT_TRUE(probe.Ready());
  probe.tmux.SendKeys({"C-p", "x"});
  probe.NextEcho();
  ASSERT_TRUE(probe.WaitForStatus("pause ended"));
  EXPECT_EQ(probe.Press("y"), "121");
  probe.Press("C-p");  // no key: it ends by itself
  EXPECT_TRUE(probe.WaitForStatus("pause ended"));
}

TEST(ProbePrinter, PrintsWhereSuitePrinterSays) {
  struct Case {
    std::string setting;  // "" unset; DIR stands for the folder
    std::string file;     // where the line lands ("" none)
    std::string status;
  };
  const Case cases[] = {
      {"", "LPT1.PRN", "printed"},
      {"DIR/printer.out", "printer.out", "printed"},
      {"|cat >> DIR/piped.out", "piped.out", "printed"},
      {"DIR/missing/printer.out", "", "printed: error 68"},
      {"/dev/full", "", "printed: error 27"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    Folder folder;
    std::string setting = c.setting;
    if (const size_t at = setting.find("DIR"); at != std::string::npos) {
      setting.replace(at, 3, folder.path);
    }
    TmuxOptions options{.directory = folder.path};
    if (!setting.empty()) options.env = {{"SUITE_PRINTER", setting}};
    Probe probe(options);
    ASSERT_TRUE(probe.Ready());
    probe.Press("C-w");
    ASSERT_TRUE(probe.WaitForStatus(c.status)) << probe.tmux.Screen();
    if (!c.file.empty()) {
      EXPECT_EQ(ReadAll(folder.File(c.file)), "probe printout\r\n");
    }
  }
}

// The pdf: printer in the real backend: the PDF holds the run's text once the run ends, and
// one that cannot be written is the printer error the run sees, with no file left behind.
TEST(ProbePrinter, PdfPrinterWritesThePagesWhenTheRunEnds) {
  struct Case {
    std::string setting;  // DIR stands for the folder
    std::string status;
  };
  const Case cases[] = {
      {"pdf:DIR/report.pdf", "printed"},
      {"pdf:DIR/", "printed"},
      {"pdf:DIR/missing/report.pdf", "printed: error 68"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    Folder folder;
    std::string setting = c.setting;
    setting.replace(setting.find("DIR"), 3, folder.path);
    // The probe is no unitprof: the filter is not beside it.
    Probe probe({.env = {{"SUITE_PRINTER", setting}, {"UNITPROF_PDF_FILTER", UNITPROF_PDF}},
                 .directory = folder.path});
    ASSERT_TRUE(probe.Ready());
    probe.Press("C-w");
    ASSERT_TRUE(probe.WaitForStatus(c.status)) << probe.tmux.Screen();
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path)) {
      if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    if (c.status != "printed") {
      EXPECT_TRUE(files.empty());
      continue;
    }
    ASSERT_EQ(files.size(), 1u);
    const std::vector<std::string> pages = PdfPageTexts(files[0]);
    ASSERT_EQ(pages.size(), 1u) << files[0];
    EXPECT_NE(pages[0].find("probe printout"), std::string::npos) << pages[0];
  }
}

// A hand-off starts the next program in place of this one, in a restored terminal, with the
// environment and the suite's channel but not the program's own files; a failed one comes
// back to the screen as it was.
TEST(ProbeHandOff, NextProgramGetsTheTerminalAndTheSuiteChannel) {
  Folder folder;
  const std::string next = folder.File("NEXT.EXE");
  std::ofstream(next) << "#!/bin/sh\n"
                         "echo \"next started with $PROBE_MARK\"\n"
                         "for fd in /proc/$$/fd/*; do readlink \"$fd\"; done\n"
                         "stty -a\n"
                         "echo done listing\n"
                         "sleep 60\n";
  chmod(next.c_str(), 0755);
  std::ofstream(folder.File("shared.dat")) << "shared";
  Probe probe({.env = {{"PROBE_MARK", "kept"}}, .directory = folder.path},
              {"--shared", folder.File("shared.dat"), "--own", folder.File("own.dat")});
  ASSERT_TRUE(probe.Ready()) << probe.tmux.Screen();
  probe.tmux.SendKeys({"C-o"});
  ASSERT_TRUE(probe.tmux.WaitForText("done listing")) << probe.tmux.Screen();
  const std::string screen = probe.tmux.Screen();
  EXPECT_NE(screen.find("next started with kept"), std::string::npos);
  EXPECT_NE(screen.find(folder.File("shared.dat")), std::string::npos) << screen;
  EXPECT_EQ(screen.find(folder.File("own.dat")), std::string::npos) << screen;
  EXPECT_TRUE(ModesRestored(screen)) << screen;
  EXPECT_EQ(probe.tmux.Query("#{alternate_on}"), "0");
}

TEST(ProbeHandOff, FailedHandOffKeepsTheProgramGoing) {
  Folder folder;
  std::ofstream(folder.File("PLAIN.EXE")) << "not a program\n";
  chmod(folder.File("PLAIN.EXE").c_str(), 0644);
  struct Case {
    const char* program;
    int error;
  };
  for (const Case& c : {Case{"MISSING.EXE", 53}, Case{"PLAIN.EXE", 75}}) {
    SCOPED_TRACE(c.program);
    Probe probe({.directory = folder.path}, {"--hand-off", c.program});
    ASSERT_TRUE(probe.Ready());
    probe.Press("C-o");
    ASSERT_TRUE(probe.WaitForStatus("hand-off failed: error " + std::to_string(c.error)))
        << probe.tmux.Screen();
    EXPECT_EQ(probe.tmux.Row(3), GlyphRow(0));
    EXPECT_EQ(probe.Press("Enter"), "13");
    EXPECT_EQ(probe.tmux.Query("#{alternate_on},#{cursor_flag}"), "1,1");
  }
}

}  // namespace
}  // namespace unitprof
