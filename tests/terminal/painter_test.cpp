// The painter against a small terminal emulator: whatever the cell buffer goes through, the
// terminal ends up showing it, on every kind of terminal entry; and it sends little.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "frame/cp437.h"
#include "frame/screen_buffer.h"
#include "frame/terminal/terminal_caps.h"
#include "frame/terminal/terminal_emulator.h"
#include "frame/terminal/terminal_glyphs.h"
#include "frame/terminal/terminal_painter.h"
#include "frame/terminal/terminal_palette.h"
#include "vt_screen.h"

namespace unitprof {
namespace {

using testing::VtCell;
using testing::VtLineDrawing;
using testing::VtScreen;

struct TerminalKind {
  const char* term;
  GlyphEncoding encoding;
  bool deferred_wrap;  // the terminal has xenl
  int rows = 25;
  int columns = 80;
  TerminalPalette palette = TerminalPalette::kTerminal;
  bool in_tmux = false;  // TMUX set: the screen and tmux entries erase in the background
};

// The capabilities of `kind`'s entry as the backend takes them, inside tmux or outside.
TerminalCaps CapsFor(const TerminalKind& kind, bool& loaded) {
  TerminalCaps caps;
  loaded = LoadTerminalCaps(kind.term, caps);
  const char* tmux = std::getenv("TMUX");
  const std::string saved = tmux == nullptr ? "" : tmux;
  if (kind.in_tmux) {
    setenv("TMUX", "/tmp/tmux-0/default,1,0", 1);
  } else {
    unsetenv("TMUX");
  }
  TakeMultiplexerBackgroundErase(caps);
  if (tmux == nullptr) {
    unsetenv("TMUX");
  } else {
    setenv("TMUX", saved.c_str(), 1);
  }
  return caps;
}

// A painter and the terminal it paints on, started as the backend starts one.
struct Rig {
  explicit Rig(const TerminalKind& kind)
      : caps(CapsFor(kind, loaded)),
        glyphs(BuildGlyphTable(kind.encoding, caps)),
        palette(kind.palette),
        painter(caps, glyphs, palette),
        vt(kind.rows, kind.columns, kind.deferred_wrap, caps.bce) {
    painter.SetTerminalSize(kind.rows, kind.columns);
    vt.Feed(caps.enacs);
  }
  // Paints `screen` onto the terminal; the bytes sent.
  std::string Show(const ScreenBuffer& screen) {
    std::string out;
    painter.Paint(screen, out);
    vt.Feed(out);
    return out;
  }
  char32_t GlyphShown(unsigned char code) const {
    const TerminalGlyph& glyph = glyphs[code == 0 || code == 0xFF ? ' ' : code];
    if (glyph.line_drawing) return VtLineDrawing(static_cast<unsigned char>(glyph.bytes[0]));
    std::string decoded;
    size_t bad = 0;
    if (glyph.bytes.size() == 1) return static_cast<unsigned char>(glyph.bytes[0]);
    return Utf8ToCp437(glyph.bytes, decoded, bad) ? Cp437Glyph(decoded[0]) : U'?';
  }

  bool loaded = false;
  TerminalCaps caps;
  GlyphTable glyphs;
  TerminalPalette palette;
  ScreenPainter painter;
  VtScreen vt;
};

// Every cell shows its glyph in its colours (a blank only its background), none in the
// terminal's default colours where it has colours, and the cursor stands where the buffer
// has it.
void ExpectShows(const Rig& rig, const ScreenBuffer& screen, const std::string& when) {
  int wrong = 0;
  int in_default_colors = 0;
  for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
    for (int column = 1; column <= ScreenBuffer::kColumns; ++column) {
      // A terminal that scrolls when its bottom-right cell is written never gets that one.
      if (!rig.caps.xenl && row == 25 && column == 80) continue;
      const Cell& cell = screen.At(row, column);
      const VtCell& shown = rig.vt.At(row, column);
      const TerminalAttr want = AttrForColors(cell.fg, cell.bg, rig.caps.colors, rig.palette);
      const char32_t glyph = rig.GlyphShown(cell.ch);
      bool same = shown.ch == glyph && shown.bg == want.bg && shown.reverse == want.reverse;
      if (glyph != U' ') same = same && shown.fg == want.fg && shown.bold == want.bold;
      if (!same && ++wrong <= 5) {
        ADD_FAILURE() << when << ": cell " << row << "," << column << " code " << int(cell.ch)
                      << " colours " << int(cell.fg) << "/" << int(cell.bg) << " shows U+"
                      << std::hex << uint32_t(shown.ch) << std::dec << " " << shown.fg << "/"
                      << shown.bg << (shown.bold ? " bold" : "");
      }
      const bool default_ink = glyph != U' ' && shown.fg == -1;
      if (rig.caps.colors >= 8 && (shown.bg == -1 || default_ink) && ++in_default_colors <= 3) {
        ADD_FAILURE() << when << ": cell " << row << "," << column
                      << " shows in the terminal's default colours";
      }
    }
  }
  // (A terminal without civis cannot hide its cursor.)
  if (!rig.caps.civis.empty()) {
    EXPECT_EQ(rig.vt.CursorVisible(), screen.Shape().visible) << when;
  }
  if (screen.Shape().visible) {
    EXPECT_EQ(rig.vt.CursorRow(), screen.CursorRow()) << when;
    EXPECT_EQ(rig.vt.CursorColumn(), screen.CursorColumn()) << when;
  }
  EXPECT_EQ(rig.vt.Scrolls(), 0) << when;
  EXPECT_TRUE(rig.vt.Unknown().empty()) << when << ": " << rig.vt.Unknown().front();
}

// One random change of the kinds the screens make: text in colours anywhere (all 256
// codes), line ends that scroll (one, or a few lines of echo), clears, cursor moves and
// shapes.
void RandomChange(std::mt19937& random, ScreenBuffer& screen) {
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  screen.MoveCursor(pick(1, 25), pick(1, 80));
  screen.SetColor(pick(0, 31), pick(0, 15));
  switch (pick(0, 9)) {
    case 0:
      screen.Clear();
      break;
    case 1:
      screen.LineEnd();
      break;
    case 2:  // a run of one character, as frames and fields are drawn
      screen.Write(std::string(pick(1, 80), static_cast<char>(pick(0, 255))));
      break;
    case 3:  // a one-character edit
      screen.Write(std::string(1, static_cast<char>(pick(32, 126))));
      break;
    case 4:  // echo lines that scroll rows 1-24, as the report's echo does
      screen.MoveCursor(pick(20, 24), 1);
      for (int lines = pick(1, 3); lines > 0; --lines) {
        screen.Write(std::string(pick(0, 70), static_cast<char>(pick(33, 254))));
        screen.LineEnd();
      }
      break;
    default: {
      std::string text;
      for (int i = pick(1, 120); i > 0; --i) text += static_cast<char>(pick(0, 255));
      screen.Write(text);
    }
  }
  screen.MoveCursor(pick(1, 25), pick(1, 80));
  screen.SetCursorShape(CursorShape{pick(0, 3) != 0, pick(0, 7), 7});
}

class PainterOnTerminal : public ::testing::TestWithParam<TerminalKind> {};

TEST_P(PainterOnTerminal, ShowsTheBufferThroughRandomChanges) {
  Rig rig(GetParam());
  ASSERT_TRUE(rig.loaded) << "no terminfo entry " << GetParam().term;
  std::mt19937 random(20240501);
  ScreenBuffer screen;
  rig.Show(screen);
  ExpectShows(rig, screen, "first screen");
  for (int step = 1; step <= 300; ++step) {
    const int changes = std::uniform_int_distribution<int>(1, 6)(random);
    for (int i = 0; i < changes; ++i) RandomChange(random, screen);
    if (step % 50 == 0) rig.painter.Invalidate();  // as after a resize or a hand-off
    rig.Show(screen);
    ExpectShows(rig, screen, "step " + std::to_string(step));
    if (HasFailure()) return;
  }
}

// The screen echo of a print run: lines of text, each with a line end that on row 24 scrolls
// rows 1-24, while row 25 stays; in the echo's own colours and on a coloured ground, with a
// line that leaves off in another colour (the rows the buffer scrolls in take it).
TEST_P(PainterOnTerminal, ShowsTheScrolledEchoAndScrollsWithTheTerminal) {
  struct Ground {
    int fg, bg;
  };
  for (const Ground ground : {Ground{15, 0}, Ground{14, 1}}) {
    SCOPED_TRACE(std::to_string(ground.fg) + " on " + std::to_string(ground.bg));
    Rig rig(GetParam());
    ASSERT_TRUE(rig.loaded) << "no terminfo entry " << GetParam().term;
    ScreenBuffer screen;
    screen.SetColor(ground.fg, ground.bg);
    screen.Clear();
    screen.SetColor(1, 4);
    screen.MoveCursor(25, 20);
    screen.Write(" Press the spacebar to suspend printing. ");
    screen.SetColor(ground.fg, ground.bg);
    screen.MoveCursor(1, 1);
    rig.Show(screen);
    const int scrolls_before = rig.vt.TextScrolls();
    int scrolled = 0;
    for (int line = 1; line <= 60; ++line) {
      const bool on_last_row = screen.CursorRow() == 24;
      if (line % 7 == 0) {
        screen.Write("Flat:F" + std::to_string(line) + " Mr. A. Tenant      Phone number:");
      } else {
        screen.Write(std::string(6, ' ') + "Caption " + std::to_string(line) +
                     std::string(10, '-') + ":" + std::string(line % 30, 'x'));
      }
      if (line % 11 == 0) {
        screen.SetColor(0, 7);
        screen.Write(" marked ");
      }
      screen.LineEnd();
      screen.SetColor(ground.fg, ground.bg);
      scrolled += on_last_row ? 1 : 0;
      rig.Show(screen);
      ExpectShows(rig, screen, "line " + std::to_string(line));
      if (HasFailure()) return;
    }
    if (!rig.caps.csr.empty() || !rig.caps.dl1.empty()) {
      EXPECT_EQ(rig.vt.TextScrolls() - scrolls_before, scrolled);
      EXPECT_EQ(rig.vt.LinesInserted(), rig.vt.LinesDeleted());
    }
    EXPECT_EQ(rig.vt.RegionTop(), 1);
    EXPECT_EQ(rig.vt.RegionBottom(), GetParam().rows);
  }
}

// The echo scrolls, and a row is written again with what it held before the scroll: the buffer
// shows that row unchanged since the last Paint, while the terminal's scroll moved the row
// below into its place. Every row the scroll moved is painted again, the unchanged one too.
TEST_P(PainterOnTerminal, ARowWrittenBackAsTheEchoScrollsIsShownAsItIs) {
  Rig rig(GetParam());
  ASSERT_TRUE(rig.loaded) << "no terminfo entry " << GetParam().term;
  ScreenBuffer screen;
  screen.SetColor(15, 0);
  screen.Clear();
  const auto row_text = [](int row) {
    std::string text = "row " + std::to_string(row) + " " + std::string(row, 'x');
    text.resize(ScreenBuffer::kColumns, ' ');
    return text;
  };
  for (int row = 1; row <= 24; ++row) {
    screen.MoveCursor(row, 1);
    screen.Write(row_text(row));
  }
  screen.MoveCursor(25, 20);
  screen.Write(" Press the spacebar to suspend printing. ");
  rig.Show(screen);
  ExpectShows(rig, screen, "first screen");
  for (const int lines : {1, 2, 3}) {
    SCOPED_TRACE(std::to_string(lines) + " lines");
    for (int line = 0; line < lines; ++line) {
      screen.MoveCursor(24, 1);
      screen.Write("echo line " + std::to_string(line));
      screen.LineEnd();  // on row 24: rows 1-24 scroll up
    }
    // Row 10 as it was before these lines, written back.
    screen.MoveCursor(10, 1);
    screen.Write(row_text(10));
    rig.Show(screen);
    ExpectShows(rig, screen, "after the scroll");
    if (HasFailure()) return;
    // Every row as at the start again, for the next round.
    for (int row = 1; row <= 24; ++row) {
      screen.MoveCursor(row, 1);
      screen.Write(row_text(row));
    }
    rig.Show(screen);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PainterOnTerminal,
    ::testing::Values(TerminalKind{"xterm-256color", GlyphEncoding::kUtf8, true},
                      TerminalKind{"tmux-256color", GlyphEncoding::kUtf8, true},
                      TerminalKind{"screen-256color", GlyphEncoding::kUtf8, true},
                      TerminalKind{"tmux-256color", GlyphEncoding::kUtf8, true, 25, 80,
                                   TerminalPalette::kTerminal, true},
                      TerminalKind{"screen-256color", GlyphEncoding::kUtf8, true, 25, 80,
                                   TerminalPalette::kTerminal, true},
                      TerminalKind{"ansi", GlyphEncoding::kUtf8, false},     // no scroll region
                      TerminalKind{"xterm", GlyphEncoding::kUtf8, true},     // 8 colours
                      TerminalKind{"linux", GlyphEncoding::kAscii, true},    // line drawing
                      TerminalKind{"vt100", GlyphEncoding::kAscii, true},    // no colours
                      TerminalKind{"cons25", GlyphEncoding::kAscii, false},  // no xenl
                      TerminalKind{"xterm-256color", GlyphEncoding::kUtf8, true, 30, 100},
                      TerminalKind{"xterm-256color", GlyphEncoding::kUtf8, true, 25, 81,
                                   TerminalPalette::kPc}),
    [](const auto& info) {
      std::string name = info.param.term;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name + "_" + std::to_string(info.param.columns) +
             (info.param.palette == TerminalPalette::kPc ? "_pc" : "") +
             (info.param.in_tmux ? "_in_tmux" : "");
    });

// What the backend sends on the key paths: a character typed into a field is the character
// itself (once the pen has the field's colours), an unchanged screen nothing.
TEST(PainterBytes, TypedCharacterIsOneByteAndNothingChangedIsNothing) {
  for (const char* term : {"xterm-256color", "tmux-256color", "screen-256color"}) {
    SCOPED_TRACE(term);
    Rig rig({term, GlyphEncoding::kUtf8, true});
    ScreenBuffer screen;
    screen.SetColor(14, 1);
    screen.Clear();
    screen.SetColor(15, 7);
    screen.MoveCursor(10, 20);
    screen.Write(std::string(30, ' '));
    screen.MoveCursor(10, 20);
    screen.SetCursorShape(CursorShape{true, 6, 7});
    rig.Show(screen);
    EXPECT_EQ(rig.Show(screen), "");
    for (char typed : std::string("abc")) {
      screen.SetCursorShape(CursorShape{false, 6, 7});  // the editor hides it while it writes
      screen.Write(std::string(1, typed));
      screen.SetCursorShape(CursorShape{true, 6, 7});
      const std::string sent = rig.Show(screen);
      if (typed != 'a') {
        EXPECT_EQ(sent, std::string(1, typed));
      }
      EXPECT_LE(sent.size(), 12u);
    }
    ExpectShows(rig, screen, "after typing");
  }
}

TEST(PainterBytes, FirstScreenOfOneBackgroundIsCheap) {
  Rig rig({"xterm-256color", GlyphEncoding::kUtf8, true});
  ScreenBuffer screen;
  screen.SetColor(15, 1);
  screen.Clear();
  screen.MoveCursor(1, 1);
  screen.Write(std::string(80, '-'));
  EXPECT_LT(rig.Show(screen).size(), 60u);
  ExpectShows(rig, screen, "first screen");
}

// REP repeats plain ASCII characters only: after a frame glyph (tmux repeats none) or one of
// the line-drawing set, the run is written out. The emulator refuses REP after any other.
TEST(PainterBytes, RepeatsOnlyPlainAsciiCharacters) {
  const TerminalKind kinds[] = {{"xterm-256color", GlyphEncoding::kUtf8, true},
                                {"xterm", GlyphEncoding::kUtf8, true},
                                {"linux", GlyphEncoding::kAscii, true}};
  for (const TerminalKind& kind : kinds) {
    SCOPED_TRACE(kind.term);
    Rig rig(kind);
    ScreenBuffer screen;
    screen.SetColor(3, 0);
    screen.MoveCursor(6, 17);
    screen.Write("\xD6" + std::string(47, '\xDC') + "\xB7");
    screen.MoveCursor(15, 17);
    screen.Write("\xC8" + std::string(47, '\xCD') + "\xBC");
    screen.MoveCursor(20, 1);
    screen.Write(std::string(70, '\xC4'));
    screen.MoveCursor(22, 1);
    screen.Write(std::string(70, '*'));
    const std::string sent = rig.Show(screen);
    ExpectShows(rig, screen, "frames");
    if (!rig.caps.rep.empty()) {
      EXPECT_NE(sent.find("*\x1b[69b"), std::string::npos) << "an ASCII run is repeated";
    }
  }
}

// A scrolled echo line costs about what its text does: the terminal scrolls rows 1-24 and
// the new row gets its text, not a repaint of 24 rows. (Where the terminal brings the row in
// in its own colours, the row's blanks are painted too.)
TEST(PainterBytes, ScrolledEchoLineCostsAboutItsText) {
  for (const char* term : {"xterm-256color", "tmux-256color", "screen-256color", "xterm"}) {
    SCOPED_TRACE(term);
    Rig rig({term, GlyphEncoding::kUtf8, true});
    ScreenBuffer screen;
    screen.SetColor(15, 0);
    screen.Clear();
    screen.MoveCursor(24, 1);
    for (int line = 0; line < 30; ++line) {
      screen.Write(std::string(40 + line % 3, '\xB1'));
      screen.LineEnd();
    }
    rig.Show(screen);
    for (int line = 1; line <= 10; ++line) {
      const std::string text =
          "      Caption " + std::to_string(line) + " ---------:value of the field";
      screen.Write(text + std::string(20, ' '));
      screen.LineEnd();
      const std::string sent = rig.Show(screen);
      const size_t scroll = 32;  // the region set and reset, the line feed, cursor moves
      const size_t limit = text.size() - 6 + scroll + (rig.caps.bce ? 0 : 80);
      EXPECT_LE(sent.size(), limit) << "line " << line;
    }
    ExpectShows(rig, screen, "after the echo");
  }
}

// The print run's echo on each kind of terminal the program meets: a unit's header line and
// its field lines at full width, as the printer gets them, a Present after each. What the
// terminal is sent for a line stays within 1.1 times the printer's bytes for it (the line
// and its CR LF) where the terminal brings scrolled rows in in the echo's ground or can
// repeat a blank; elsewhere each row that comes in is painted whole, 80 cells, and no more.
// The terminal shows the buffer after every line, and row 25 stays.
TEST(PainterBytes, EchoOnEveryTerminalCostsAboutThePrintersBytes) {
  const TerminalKind kinds[] = {
      {"xterm-256color", GlyphEncoding::kUtf8, true},
      {"screen-256color", GlyphEncoding::kUtf8, true},
      {"screen-256color", GlyphEncoding::kUtf8, true, 25, 80, TerminalPalette::kTerminal, true},
      {"tmux-256color", GlyphEncoding::kUtf8, true},
      {"tmux-256color", GlyphEncoding::kUtf8, true, 25, 80, TerminalPalette::kTerminal, true},
      {"ansi", GlyphEncoding::kUtf8, false}};
  for (const TerminalKind& kind : kinds) {
    SCOPED_TRACE(std::string(kind.term) + (kind.in_tmux ? " inside tmux" : ""));
    Rig rig(kind);
    ASSERT_TRUE(rig.loaded);
    ScreenBuffer screen;
    screen.SetColor(15, 0);
    screen.Clear();
    screen.SetColor(1, 4);
    screen.MoveCursor(25, 20);
    screen.Write(" Press the spacebar to suspend printing. ");
    screen.SetColor(15, 0);
    screen.MoveCursor(1, 1);
    rig.Show(screen);
    size_t printed = 0;
    size_t sent = 0;
    size_t rows_in = 0;
    for (int line = 1; line <= 80; ++line) {
      std::string text;
      if (line % 8 == 1) {
        text = "Flat:F" + std::to_string(line) + " Mr. A. Tenant    Phone number:(555) 010-1234";
      } else {
        const int field = line % 8;
        std::string value = "Value " + std::to_string(line);
        value.resize(field >= 6 ? 50 : 30, ' ');
        const std::string caption = "Caption " + std::to_string(field);
        text = "      " + caption + " " + std::string(20 - caption.size(), '-') + ":" + value;
      }
      screen.Write(text);
      screen.LineEnd();
      const size_t bytes = rig.Show(screen).size();
      ExpectShows(rig, screen, "line " + std::to_string(line));
      if (HasFailure()) return;
      if (line <= 24) continue;  // from here on every line scrolls
      printed += text.size() + 2;
      sent += bytes;
      ++rows_in;
    }
    EXPECT_EQ(rig.vt.At(25, 21).ch, U'P');
    // Presented less often (once a frame), several lines come in at once.
    for (int line = 1; line <= 60; ++line) {
      screen.Write("      Caption " + std::to_string(line) +
                   " ----------:" + std::string(line % 40, 'v'));
      screen.LineEnd();
      if (line % 5 != 0) continue;
      rig.Show(screen);
      ExpectShows(rig, screen, "five lines to " + std::to_string(line));
      if (HasFailure()) return;
    }
    if (rig.caps.bce || !rig.caps.rep.empty()) {
      EXPECT_LE(sent * 10, printed * 11) << sent << " bytes for " << printed;
    } else {
      EXPECT_LE(sent, rows_in * (80 + 32)) << sent << " bytes for " << rows_in << " rows";
    }
  }
}

TEST(PainterCursor, ShapeFollowsTheScanLines) {
  struct Case {
    int start, stop, style;
  };
  const Case cases[] = {{6, 7, 3}, {7, 7, 3},   {0, 7, 1},  {3, 7, 1},  {4, 7, 1},
                        {5, 7, 3}, {12, 13, 3}, {0, 13, 1}, {6, 13, 1}, {7, 6, 1}};
  Rig rig({"xterm-256color", GlyphEncoding::kUtf8, true});
  ScreenBuffer screen;
  for (const Case& c : cases) {
    EXPECT_EQ(CursorStyleFor(c.start, c.stop), c.style) << c.start << "-" << c.stop;
    screen.SetCursorShape(CursorShape{true, c.start, c.stop});
    rig.Show(screen);
    EXPECT_EQ(rig.vt.CursorStyle(), c.style) << c.start << "-" << c.stop;
  }
}

TEST(PainterColors, DosColoursMapToTerminalColours) {
  struct Case {
    int fg, bg, colors;
    TerminalAttr attr;
  };
  const Case cases[] = {
      {7, 0, 256, {7, 0, false, false}},  // explicit, not the terminal's own colours
      {7, 0, 8, {7, 0, false, false}},     {0, 7, 256, {0, 7, false, false}},
      {7, 0, 0, {-1, -1, false, false}},    // a terminal without colours: its own
      {1, 4, 256, {4, 1, false, false}},    // blue on red: the two swap places
      {6, 3, 256, {3, 6, false, false}},    // brown on cyan
      {14, 1, 256, {11, 4, false, false}},  // yellow (bright brown) on blue
      {15, 0, 16, {15, 0, false, false}},  {9, 12, 256, {12, 9, false, false}},
      {14, 1, 8, {3, 4, true, false}},     // 8 colours: bright is bold
      {23, 1, 256, {7, 4, false, false}},  // blinking shows steady
      {15, 1, 0, {-1, -1, true, true}},    // no colours: bold and reverse
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttrForColors(c.fg, c.bg, c.colors), c.attr)
        << c.fg << " on " << c.bg << " with " << c.colors << " colours";
  }
}

// The PC's palette, where the terminal has 256 colours: the nearest colours of the cube and
// the grey ramp (16-255, which themes do not retune); with fewer, the terminal's own 16.
TEST(PainterColors, PcPaletteTakesTheNearestOfThe256) {
  struct Case {
    int dos, index;
  };
  const Case cases[] = {{0, 16},   {1, 19},   {2, 34},   {3, 37},  {4, 124}, {5, 127},
                        {6, 130},  {7, 248},  {8, 240},  {9, 63},  {10, 83}, {11, 87},
                        {12, 203}, {13, 207}, {14, 227}, {15, 231}};
  for (const Case& c : cases) EXPECT_EQ(PcColorIndex(c.dos), c.index) << "DOS " << c.dos;
  EXPECT_EQ(PcColorRgb(6), 0xAA5500);  // brown, not xterm's olive
  EXPECT_EQ(AttrForColors(6, 1, 256, TerminalPalette::kPc), (TerminalAttr{130, 19}));
  EXPECT_EQ(AttrForColors(6, 1, 16, TerminalPalette::kPc), (TerminalAttr{3, 4}));
  EXPECT_EQ(AttrForColors(14, 1, 8, TerminalPalette::kPc), (TerminalAttr{3, 4, true, false}));
}

// The PC's colours unless SUITE_PALETTE=terminal asks for the terminal's own.
TEST(PainterColors, PaletteSettingIsPcOrTerminal) {
  struct Case {
    const char* value;  // nullptr: unset
    bool ok;
    TerminalPalette palette;
  };
  const Case cases[] = {{nullptr, true, TerminalPalette::kPc},
                        {"", true, TerminalPalette::kPc},
                        {"terminal", true, TerminalPalette::kTerminal},
                        {"pc", true, TerminalPalette::kPc},
                        {"PC", false, TerminalPalette::kPc},
                        {"cga", false, TerminalPalette::kPc}};
  const char* before = std::getenv("SUITE_PALETTE");
  const std::string saved = before == nullptr ? "" : before;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    if (c.value == nullptr) {
      unsetenv("SUITE_PALETTE");
    } else {
      setenv("SUITE_PALETTE", c.value, 1);
    }
    TerminalPalette palette = TerminalPalette::kPc;
    std::string error;
    EXPECT_EQ(PaletteFromEnvironment(palette, error), c.ok);
    if (c.ok) {
      EXPECT_EQ(palette, c.palette);
    } else {
      EXPECT_EQ(error, std::string("SUITE_PALETTE is '") + c.value +
                           "'; it may be pc (the default) or terminal.");
    }
  }
  if (before == nullptr) {
    unsetenv("SUITE_PALETTE");
  } else {
    setenv("SUITE_PALETTE", saved.c_str(), 1);
  }
}

}  // namespace
}  // namespace unitprof

namespace unitprof {
namespace {

// Restores an environment variable at the end of a test.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    const char* value = std::getenv(name);
    if (value != nullptr) value_ = value;
    set_ = value != nullptr;
  }
  ~SavedVariable() {
    if (set_) {
      setenv(name_, value_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  void Set(bool on, const char* value) const {
    if (on) {
      setenv(name_, value, 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string value_;
  bool set_ = false;
};

// Inside tmux the screen and tmux entries erase in the background; under GNU screen, which
// does only when set up to, only its "-bce" entries do, whatever the entry says.
TEST(PainterTmux, ScreenAndTmuxEntriesEraseInTheBackgroundInsideTmux) {
  struct Case {
    const char* term;
    bool tmux, screen, bce;
  };
  const Case cases[] = {
      {"tmux-256color", true, false, true},
      {"screen-256color", true, false, true},
      {"screen", true, false, true},
      {"tmux-256color", false, false, false},
      {"screen-256color", true, true, false},  // GNU screen inside tmux
      {"xterm-256color", true, false, true},   // has it anyway
      {"vt100", true, false, false},
      {"xterm-256color", false, true, false},  // under GNU screen, as ~/.screenrc may set it
      {"xterm-256color", true, true, false},
      {"linux", false, true, false},
      {"screen-256color-bce", false, true, true},  // screen with defbce on
      {"screen-bce", true, true, true},
      {"xterm-256color", false, false, true},
  };
  const SavedVariable tmux("TMUX");
  const SavedVariable sty("STY");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.tmux ? " TMUX" : "") + (c.screen ? " STY" : ""));
    tmux.Set(c.tmux, "/tmp/tmux-0/default,1,0");
    sty.Set(c.screen, "1.pts-0.host");
    TerminalCaps caps;
    ASSERT_TRUE(LoadTerminalCaps(c.term, caps));
    TakeMultiplexerBackgroundErase(caps);
    EXPECT_EQ(caps.bce, c.bce);
  }
}

// REP is known by the terminal's own variables in xterm (XTERM_VERSION, with an xterm entry)
// and in tmux (TMUX); where GNU screen's STY says that screen may stand in between, in
// neither (the terminal is asked then).
TEST(PainterRepeat, KnownByTheVariablesOfXtermAndTmux) {
  struct Case {
    const char* term;
    bool xterm, tmux, screen, known;
  };
  const Case cases[] = {
      {"xterm-256color", true, false, false, true},   {"xterm", true, false, false, true},
      {"xterm-256color", false, false, false, false},  // mosh, xterm.js, any other
      {"xterm-256color", false, true, false, true},   {"tmux-256color", false, true, false, true},
      {"screen-256color", true, true, false, true},   // tmux started in an xterm
      {"screen-256color", true, false, true, false},  // GNU screen started in an xterm
      {"xterm-256color", true, false, true, false},   // the same, with xterm's TERM
      {"tmux-256color", false, true, true, false},    // tmux and screen, one in the other
      {"alacritty", true, false, false, false},       // started from an xterm
  };
  const SavedVariable xterm("XTERM_VERSION");
  const SavedVariable tmux("TMUX");
  const SavedVariable sty("STY");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.xterm ? " XTERM_VERSION" : "") + (c.tmux ? " TMUX" : "") +
                 (c.screen ? " STY" : ""));
    xterm.Set(c.xterm, "XTerm(388)");
    tmux.Set(c.tmux, "/tmp/tmux-0/default,1,0");
    sty.Set(c.screen, "1.pts-0.host");
    EXPECT_EQ(RepeatKnownFromEnvironment(c.term), c.known);
  }
}

// Inside tmux the row a scroll brings in is already in the echo's ground: a line costs its
// text and the scroll.
TEST(PainterTmux, ScrolledEchoLineInsideTmuxCostsItsText) {
  const SavedVariable tmux("TMUX");
  const SavedVariable sty("STY");
  tmux.Set(true, "/tmp/tmux-0/default,1,0");
  sty.Set(false, "");
  TerminalCaps caps;
  ASSERT_TRUE(LoadTerminalCaps("tmux-256color", caps));
  TakeMultiplexerBackgroundErase(caps);
  const GlyphTable glyphs = BuildGlyphTable(GlyphEncoding::kUtf8, caps);
  ScreenPainter painter(caps, glyphs);
  VtScreen vt(25, 80, true, caps.bce);
  ScreenBuffer screen;
  screen.SetColor(15, 0);
  screen.Clear();
  for (int line = 1; line <= 40; ++line) {
    const std::string text = "      Field " + std::to_string(line) + " -----------:some value";
    screen.Write(text);
    screen.LineEnd();
    std::string out;
    painter.Paint(screen, out);
    vt.Feed(out);
    if (line >= 24) {
      EXPECT_LE(out.size(), text.size() - 6 + 32) << "line " << line;
    }
  }
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const unsigned char code = screen.At(row, column).ch;
      ASSERT_EQ(vt.At(row, column).ch, static_cast<char32_t>(code)) << row << "," << column;
      ASSERT_EQ(vt.At(row, column).bg, 0) << row << "," << column;
    }
  }
  EXPECT_EQ(vt.TextScrolls(), 17);  // from the line end of line 24 on
}

}  // namespace
}  // namespace unitprof
