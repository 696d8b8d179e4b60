// The real unitprof binary in an 80 x 25 tmux pane: start-up on a small suite, the profile
// menu in its colours with whole frames under every TERM a pane is given and no cell in the
// terminal's own colours, Esc handing off to the suite's main menu, and keys typed at the
// too-small notice dropped.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/terminal/terminal_palette.h"
#include "small_suite.h"
#include "tmux_session.h"
#include "vt_screen.h"

namespace unitprof {
namespace {

using testing::SuiteFolder;
using testing::TmuxOptions;
using testing::TmuxSession;

const std::string kContext = testing::SmallSuiteContext({"F1", "F2"});

// The suite's main menu, standing in: says which of the suite's files it was handed open.
constexpr char kMenuStandIn[] =
    "#!/bin/sh\n"
    "open=''\n"
    "for fd in /proc/$$/fd/*; do open=\"$open $(readlink \"$fd\")\"; done\n"
    "state() { case \"$open\" in *\"$1\"*) echo open ;; *) echo closed ;; esac; }\n"
    "echo \"MENU.EXE reached: tenants $(state TENANTS.DAT), leases $(state LEASES.DAT),"
    " profiles $(state UNITDS.DAT)\"\n"
    "sleep 2\n";  // tmux may drop the last output of a pane that dies at once

// Colour numbers of the screen (0-15, the bright ones 8-15), from tmux's SGR sequences.
struct CellColors {
  int fg = 7;
  int bg = 0;
};

// The colour number of a terminal colour: of an ANSI colour index (0 black, 1 red, 2 green,
// 3 yellow, 4 blue...), or of the PC palette's colour in the 256. Any other: -1.
int ScreenColorOf(int ansi) {
  static const int kFromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (ansi >= 0 && ansi <= 15) return kFromAnsi[ansi % 8] + (ansi >= 8 ? 8 : 0);
  for (int color = 0; color < 16; ++color) {
    if (PcColorIndex(color) == ansi) return color;
  }
  return -1;
}

// `count` copies of a UTF-8 character.
std::string Repeat(const std::string& glyph, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

// The colours of every character of every row of a capture with -e (the terminal's own
// colours as 7 on 0).
std::vector<std::vector<CellColors>> ParseColors(const std::string& capture) {
  std::vector<std::vector<CellColors>> rows;
  for (const auto& cells : testing::ParseCells(capture)) {
    rows.emplace_back();
    for (const testing::TmuxCell& cell : cells) {
      rows.back().push_back(CellColors{cell.fg == -1 ? 7 : ScreenColorOf(cell.fg),
                                       cell.bg == -1 ? 0 : ScreenColorOf(cell.bg)});
    }
  }
  return rows;
}

// True when the `width` cells of `row` from `column` on (1-based) have these colours.
bool ColorsAre(const std::vector<std::vector<CellColors>>& cells, int row, int column, int width,
               int fg, int bg) {
  if (row > static_cast<int>(cells.size())) return false;
  const std::vector<CellColors>& line = cells[row - 1];
  for (int c = column; c < column + width; ++c) {
    if (c > static_cast<int>(line.size())) return false;
    if (line[c - 1].fg != fg || line[c - 1].bg != bg) return false;
  }
  return true;
}

// A row of the pane without its trailing blanks.
std::string Trimmed(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// The suite of the menu tests: its context, its two files and the main-menu stand-in.
void WriteSuite(const SuiteFolder& suite) {
  std::filesystem::create_directory(suite.File("DATA"));
  suite.Write("SUITE.CTX", kContext);
  suite.Write("TENANTS.DAT", "");
  suite.Write("LEASES.DAT", "");
  suite.Write("MENU.EXE", kMenuStandIn);
  chmod(suite.File("MENU.EXE").c_str(), 0755);
}

TmuxOptions MenuOptions(const SuiteFolder& suite, const std::string& term) {
  TmuxOptions options;
  options.term = term;
  options.directory = suite.path();
  options.env = {{"SUITE_CONTEXT", suite.File("SUITE.CTX")}, {"SUITE_SOUND", "off"}};
  return options;
}

// The menu's frame, rows 6 to 15.
const char* const kMenuFrame[] = {
    "                ╓▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄╖",
    "                ║███████████████Flat Profile Menu ██████████████║",
    "                ║                                               ║",
    "                ║    1 - Review or change a Flat Profile.       ║",
    "                ║    2 - Print the Flat Reports.                ║",
    "                ║    3 - Set up the initial fields.             ║",
    "                ║  Esc - Return to the Main Menu.               ║",
    "                ╟───────────────────────────────────────────────╢",
    "                ║  Make selection, use ↑ or ↓, then press ◄─┘   ║",
    "                ╚═══════════════════════════════════════════════╝",
};

// The TERMs tmux panes are commonly given: its own, GNU screen's, and xterm's (with 256
// colours and with 8), whose entries have REP, which tmux carries out for ASCII only.
const char* const kPaneTerms[] = {"tmux-256color", "screen-256color", "xterm-256color", "xterm"};

TEST(ProfileMenuInTmux, FramesAreWholeAndTheSameUnderEveryTerm) {
  SuiteFolder suite;
  ASSERT_FALSE(suite.path().empty());
  WriteSuite(suite);
  std::string first;
  for (const char* term : kPaneTerms) {
    SCOPED_TRACE(term);
    TmuxSession tmux({UNITPROF_BINARY}, MenuOptions(suite, term));
    ASSERT_TRUE(tmux.ok());
    ASSERT_TRUE(tmux.WaitForText(std::string(kMenuFrame[9]) + "\n")) << tmux.Screen();
    const std::string screen = tmux.Screen();
    for (int row = 6; row <= 15; ++row) EXPECT_EQ(Trimmed(tmux.Row(row)), kMenuFrame[row - 6]);
    if (first.empty()) {
      first = screen;
    } else {
      EXPECT_EQ(screen, first);
    }
  }
}

// The menu as a small terminal emulator shows it that takes every byte the program sends,
// from its first on, and knows the terminal's own colours (-1) from set ones. tmux, whatever
// entry it gives, erases in the background, as a terminal with bce does.
bool MenuAsSent(const SuiteFolder& suite, const TmuxOptions& options, testing::VtScreen& vt) {
  // The shell waits for a line, so that the recording takes the program's output whole.
  TmuxSession tmux({"/bin/sh", "-c", "read go && exec \"$0\"", UNITPROF_BINARY}, options);
  if (!tmux.ok()) return false;
  const std::string recording = suite.File("output-" + options.term);
  tmux.RecordOutput(recording);
  tmux.SendKeys({"Enter"});
  if (!tmux.WaitForText(std::string(kMenuFrame[9]) + "\n")) return false;
  std::string sent;
  const bool whole = tmux.WaitUntil([&](const std::string&) {
    std::ifstream file(recording, std::ios::binary);
    sent.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return sent.find("\xE2\x95\x9D") != std::string::npos;  // the frame's last corner
  });
  vt.Feed(sent);
  return whole;
}

// No cell of the screen is left in the terminal's own colours: on a white or aubergine
// ground they would break the screen up.
TEST(ProfileMenuInTmux, NoCellShowsInTheTerminalsOwnColours) {
  SuiteFolder suite;
  ASSERT_FALSE(suite.path().empty());
  WriteSuite(suite);
  for (const char* term : kPaneTerms) {
    SCOPED_TRACE(term);
    testing::VtScreen vt(25, 80, true, true);
    ASSERT_TRUE(MenuAsSent(suite, MenuOptions(suite, term), vt));
    int in_own_colours = 0;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const testing::VtCell& cell = vt.At(row, column);
        if ((cell.bg == -1 || (cell.ch != U' ' && cell.fg == -1)) && ++in_own_colours <= 3) {
          ADD_FAILURE() << "cell " << row << "," << column << " in the terminal's own colours";
        }
      }
    }
    // The highlight bar: black on white, both set (with 8 colours, white is grey; with 256,
    // the PC's, the cube's white and black).
    const bool pc = std::string(term) != "xterm";
    EXPECT_EQ(vt.At(9, 19).bg, pc ? 231 : 7);
    EXPECT_EQ(vt.At(9, 19).fg, pc ? 16 : 0);
    EXPECT_EQ(vt.At(1, 1).bg, pc ? 16 : 0);
  }
}

// On a terminal of 256 colours the PC's colours, as the nearest of the 256-colour palette,
// which themes leave alone (black 16, white 231, cyan 37, brown 130: #AF5F00, the nearest to
// the PC's #AA5500), by default and with SUITE_PALETTE=pc; with SUITE_PALETTE=terminal the
// terminal's own sixteen, as its theme tunes them (cyan is its colour 6, brown its 3).
TEST(ProfileMenuInTmux, PaletteIsThePcsUnlessTheTerminalsIsAskedFor) {
  struct Case {
    const char* term;
    const char* palette;  // SUITE_PALETTE, nullptr: unset
    int frame;            // ColorFrame
    int frame_shown, black, white;
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, 3, 37, 16, 231},
      {"xterm-256color", nullptr, 6, 130, 16, 231},
      {"xterm-256color", "pc", 6, 130, 16, 231},
      {"tmux-256color", nullptr, 3, 37, 16, 231},
      {"xterm-256color", "terminal", 3, 6, 0, 15},
      {"xterm-256color", "terminal", 6, 3, 0, 15},
      {"tmux-256color", "terminal", 3, 6, 0, 15},
      {"xterm", nullptr, 6, 3, 0, 7},  // 8 colours: its own whatever is asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " SUITE_PALETTE=" + (c.palette ? c.palette : "(unset)") +
                 " ColorFrame=" + std::to_string(c.frame));
    SuiteFolder suite;
    ASSERT_FALSE(suite.path().empty());
    WriteSuite(suite);
    std::string context = kContext;
    const std::string frame = "ColorFrame=3\n";
    context.replace(context.find(frame), frame.size(),
                    "ColorFrame=" + std::to_string(c.frame) + "\n");
    suite.Write("SUITE.CTX", context);
    TmuxOptions options = MenuOptions(suite, c.term);
    if (c.palette != nullptr) options.env.emplace_back("SUITE_PALETTE", c.palette);
    testing::VtScreen vt(25, 80, true, true);
    ASSERT_TRUE(MenuAsSent(suite, options, vt));
    EXPECT_EQ(vt.At(6, 17).fg, c.frame_shown);  // ColorFrame on 0
    EXPECT_EQ(vt.At(6, 17).bg, c.black);
    EXPECT_EQ(vt.At(1, 1).bg, c.black);
    EXPECT_EQ(vt.At(9, 19).bg, c.white);  // the highlight: 0 on ColorText (15)
    EXPECT_EQ(vt.At(9, 22).fg, c.black);
  }
}

TEST(ProfileMenuInTmux, ShowsTheMenuInItsColoursAndEscHandsOffToTheMainMenu) {
  SuiteFolder suite;
  ASSERT_FALSE(suite.path().empty());
  WriteSuite(suite);
  // What tmux gives its panes.
  TmuxSession tmux({UNITPROF_BINARY}, MenuOptions(suite, "tmux-256color"));
  ASSERT_TRUE(tmux.ok());
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();

  EXPECT_EQ(Trimmed(tmux.Row(3)), std::string(31, ' ') + "Harbour View Estates");
  EXPECT_EQ(Trimmed(tmux.Row(4)), std::string(28, ' ') + "Property Management Suite");
  EXPECT_EQ(Trimmed(tmux.Row(6)), std::string(16, ' ') + "╓" + Repeat("▄", 47) + "╖");
  EXPECT_EQ(Trimmed(tmux.Row(15)), std::string(16, ' ') + "╚" + Repeat("═", 47) + "╝");
  EXPECT_NE(tmux.Row(7).find("█Flat Profile Menu █"), std::string::npos) << tmux.Row(7);
  EXPECT_EQ(tmux.Row(9).find("║    1 - Review or change a Flat Profile."), 16u);
  EXPECT_NE(tmux.Row(12).find("║  Esc - Return to the Main Menu."), std::string::npos);
  EXPECT_NE(tmux.Row(14).find("Make selection, use ↑ or ↓, then press ◄─┘"), std::string::npos);

  const auto cells = ParseColors(tmux.ScreenWithColors());
  EXPECT_TRUE(ColorsAre(cells, 3, 32, 20, 10, 0));  // ColorHeading
  EXPECT_TRUE(ColorsAre(cells, 6, 17, 49, 3, 0));   // ColorFrame
  EXPECT_TRUE(ColorsAre(cells, 7, 33, 18, 1, 3));   // ColorTitle on ColorFrame
  EXPECT_TRUE(ColorsAre(cells, 9, 19, 45, 0, 15));  // the highlight: 0 on ColorText
  // (The blanks around a text show only their ground: their ink may be any.)
  EXPECT_TRUE(ColorsAre(cells, 10, 22, 27, 14, 0));  // ColorItem
  EXPECT_TRUE(ColorsAre(cells, 12, 20, 30, 11, 0));  // ColorLabel
  EXPECT_TRUE(ColorsAre(cells, 14, 20, 42, 11, 0));

  tmux.SendKeys({"Escape"});
  EXPECT_TRUE(tmux.WaitForText("MENU.EXE reached: tenants open, leases open, profiles closed"))
      << tmux.Screen();
  int status = -1;
  EXPECT_TRUE(tmux.WaitForExit(status));
  EXPECT_EQ(status, 0);
}

// The item row (9 to 12) that carries the highlight bar (0 on ColorText), or 0.
int HighlightedRow(TmuxSession& tmux) {
  const auto cells = ParseColors(tmux.ScreenWithColors());
  for (int row = 9; row <= 12; ++row) {
    if (ColorsAre(cells, row, 19, 45, 0, 15)) return row;
  }
  return 0;
}

// The profile menu of a small suite in a tmux pane, with a stand-in main menu.
struct MenuInTmux {
  MenuInTmux() {
    std::filesystem::create_directory(suite.File("DATA"));
    suite.Write("SUITE.CTX", kContext);
    suite.Write("TENANTS.DAT", "");
    suite.Write("LEASES.DAT", "");
    suite.Write("MENU.EXE", kMenuStandIn);
    chmod(suite.File("MENU.EXE").c_str(), 0755);
  }
  TmuxOptions Options() const {
    TmuxOptions options;
    options.term = "tmux-256color";
    options.directory = suite.path();
    options.env = {{"SUITE_CONTEXT", suite.File("SUITE.CTX")}, {"SUITE_SOUND", "off"}};
    return options;
  }
  SuiteFolder suite;
};

// While the notice stands in place of the menu, an Up (or an Esc, an Enter) would act on a
// screen no one sees: it is dropped, and the keys typed after the screen is back act.
TEST(ProfileMenuInTmux, KeysTypedAtTheTooSmallNoticeAreDropped) {
  MenuInTmux menu;
  TmuxSession tmux({UNITPROF_BINARY}, menu.Options());
  ASSERT_TRUE(tmux.ok());
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
  ASSERT_EQ(HighlightedRow(tmux), 9);
  tmux.Resize(60, 20);
  ASSERT_TRUE(tmux.WaitForText("at least 80 x 25")) << tmux.Screen();
  tmux.SendKeys({"Up"});
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
  tmux.SendKeys({"Down"});
  EXPECT_TRUE(tmux.WaitUntil([&](const std::string&) { return HighlightedRow(tmux) == 10; }))
      << "highlight on row " << HighlightedRow(tmux);
}

}  // namespace
}  // namespace unitprof
