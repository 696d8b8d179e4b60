// Brings the terminal's picture up to date with the cell buffer: only the cells that changed,
// with the cheapest cursor moves and colour changes, so that a typed character costs a byte,
// and rows 1-24 scrolled up by the terminal itself when that is what happened.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frame/screen_buffer.h"
#include "frame/terminal/terminal_caps.h"
#include "frame/terminal/terminal_glyphs.h"
#include "frame/terminal/terminal_palette.h"

namespace unitprof {

// The terminal colours and attributes of a cell; colour -1 is the terminal's default.
struct TerminalAttr {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool operator==(const TerminalAttr&) const = default;
};

// The terminal attributes for DOS colours `fg` on `bg` on a terminal of `colors` colours.
// DOS 0-7 are terminal 0, 4, 2, 6, 1, 5, 3, 7 (red and blue swap places), 8-15 the bright
// ones; with 8 colours a bright foreground is bold. Every pair is explicit, DOS 7 on 0 too,
// so that the screen looks the same on a terminal of any theme; only a terminal without
// colours shows its own. With the PC palette and 256 colours or more, the colours are the
// 256-colour palette's nearest to the PC's. Foregrounds 16-31 (blinking) show steady.
TerminalAttr AttrForColors(int fg, int bg, int colors,
                           TerminalPalette palette = TerminalPalette::kTerminal);

// The DECSCUSR style for a cursor of scan lines `start` to `stop`: 1 (blinking block) when
// it fills half the character cell or more, else 3 (blinking underline).
int CursorStyleFor(int start, int stop);

// The strings of one parameterised capability, each formatted on its first use: terminfo's
// formatting costs more than the rest of a typed character's Present. Parameters outside the
// table (p1 from `first_base` on, `first_count` of them; p2 below `second_count`) are
// formatted each time.
class FormattedCap {
 public:
  FormattedCap(const std::string& cap, int first_base, int first_count, int second_count = 1);
  const std::string& operator()(int p1, int p2 = 0);

 private:
  std::string cap_;
  int first_base_;
  int first_count_;
  int second_count_;
  // Only the strings used, by their place in the table: a table of every place the cursor
  // could go would cost the start-up a hundred kilobytes that the first screen mostly skips.
  std::unordered_map<int, std::string> strings_;
  std::string spare_;
};

class ScreenPainter {
 public:
  // Keeps references: `caps` and `glyphs` outlive the painter.
  ScreenPainter(const TerminalCaps& caps, const GlyphTable& glyphs,
                TerminalPalette palette = TerminalPalette::kTerminal);

  // The terminal's size; the 80 x 25 screen shows at its top left.
  void SetTerminalSize(int rows, int columns);
  // Forgets what the terminal shows: the next Paint clears it and draws every cell.
  void Invalidate();
  // Appends to `out` the bytes that make the terminal show `screen`: cells, then the
  // cursor's place, visibility and shape.
  void Paint(const ScreenBuffer& screen, std::string& out);
  // Appends a notice on a cleared terminal with the cursor hidden; the next Paint redraws.
  void PaintNotice(std::string_view text, std::string& out);
  // A cursor shape has been sent (and should be reset when the terminal is left).
  bool ShapeSent() const { return shape_sent_; }

 private:
  static constexpr int kRows = ScreenBuffer::kRows;
  static constexpr int kColumns = ScreenBuffer::kColumns;
  using Cells = std::array<Cell, kRows * kColumns>;

  const TerminalAttr& AttrOf(const Cell& cell) const { return attrs_[cell.fg * 16 + cell.bg]; }
  bool SameLook(const Cell& a, const Cell& b) const;
  // What an erase leaves where the terminal does not erase in the current background: a
  // blank in its own colours, which stands for a screen cell only on a terminal without them.
  Cell DefaultBlank() const;
  void ClearAll(std::string& out);
  // By how many rows rows 1-24 have scrolled up since they were painted (0: not, or not
  // worth the terminal's scroll).
  // A scroll of rows 1 to `bottom` up by `count` (0: none).
  struct Scroll {
    int count = 0;
    int bottom = kRows - 1;
  };
  // How rows 1-24 have scrolled up since they were painted (none: not, or not worth the
  // terminal's scroll); `to_paint`: the rows (bit row - 1) that may differ.
  Scroll ScrolledRows(uint32_t to_paint) const;
  void ScrollTextRows(const Scroll& scroll, std::string& out);
  // `count` times `one`, or `many` for `count` where that is what the terminal has or shorter.
  std::string Lines(const std::string& one, FormattedCap& many, int count);
  void LinesMoved();
  void PaintRow(int row, std::string& out);
  // Moves the cursor to (row, column); `to_write`: a character is written there next.
  void MoveTo(int row, int column, bool to_write, std::string& out);
  // Forward on the same row by writing the cells in between again, when that is possible.
  bool RewriteTo(int column, std::string& rewrite) const;
  void SetAttr(const TerminalAttr& target, std::string& out);
  void SetBlankAttr(const TerminalAttr& target, std::string& out);
  void PutGlyph(int row, int column, const Cell& cell, std::string& out);
  void AfterWrite(int column);
  bool CanErase(const TerminalAttr& attr) const;
  void Reset(std::string& out);

  const TerminalCaps& caps_;
  const GlyphTable& glyphs_;
  std::array<TerminalAttr, 256> attrs_;  // by fg * 16 + bg
  FormattedCap cup_, hpa_, vpa_, cuf_, cub_, ech_, rep_, setaf_, setab_, csr_, indn_, ss_, dl_, il_;
  bool sgr0_ends_line_drawing_ = false;
  bool can_scroll_ = false;
  bool can_move_lines_ = false;  // the terminal deletes and inserts lines
  int term_rows_ = kRows;
  int term_columns_ = kColumns;

  Cells painted_{};                               // the buffer as last painted
  std::array<uint64_t, kRows> painted_stamps_{};  // and its rows' stamps
  CursorShape painted_shape_;
  int painted_row_ = 0;
  int painted_column_ = 0;
  Cells wanted_{};
  Cells shown_{};  // what the terminal shows; kUnknownCell where that is no screen cell
  bool shown_valid_ = false;
  uint32_t unfinished_rows_ = 0;  // rows (bit row - 1) where shown_ is not wanted_ after a Paint

  // What the terminal is known to be in.
  bool cursor_known_ = false;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  bool column_known_ = true;   // with cursor_known_: false after lines were inserted or deleted
  bool wrap_pending_ = false;  // a character went into the last column
  bool attr_known_ = false;
  TerminalAttr attr_;
  int line_drawing_ = 0;     // the line-drawing set is in force: 1, not: 0, unknown: -1
  int cursor_visible_ = -1;  // -1 unknown
  int cursor_style_ = 0;     // 0 none sent
  bool shape_sent_ = false;
};

}  // namespace unitprof
