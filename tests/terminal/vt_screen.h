// A small terminal emulator for the painter tests: it takes the ANSI/VT100 sequences the
// painter sends (cursor moves, erase, repeat, SGR colours, line-drawing set, cursor modes,
// scroll region, scrolling, inserting and deleting lines) and keeps the picture a real terminal
// would show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace unitprof::testing {

struct VtCell {
  char32_t ch = U' ';
  int fg = -1;  // -1: the terminal's default
  int bg = -1;
  bool bold = false;
  bool reverse = false;
};

// The glyph the VT100 line-drawing set shows for `ch` (`ch` itself when it has none).
char32_t VtLineDrawing(char32_t ch);

class VtScreen {
 public:
  // `deferred_wrap`: a character written into the last column leaves the cursor there until
  // the next character (xterm's way); without it the cursor moves on at once, scrolling at
  // the bottom-right. `bce`: erasing and scrolling fill with the current background;
  // without it they leave blanks in the terminal's default colours (-1).
  VtScreen(int rows, int columns, bool deferred_wrap = true, bool bce = true);

  void Feed(std::string_view bytes);

  const VtCell& At(int row, int column) const;  // 1-based
  int CursorRow() const { return row_ + 1; }
  int CursorColumn() const { return column_ + 1; }
  bool CursorVisible() const { return cursor_visible_; }
  int CursorStyle() const { return cursor_style_; }
  int Bells() const { return bells_; }
  // Scrolls of the whole screen, and of a scroll region smaller than the screen, by a line.
  int Scrolls() const { return scrolls_; }
  int RegionScrolls() const { return region_scrolls_; }
  // Lines deleted (the lines below moved up) and inserted, one by one.
  int LinesDeleted() const { return lines_deleted_; }
  int LinesInserted() const { return lines_inserted_; }
  // The rows 1-24 scrolled by the terminal itself, either way: in a region, or by lines
  // deleted at the top (and as many inserted above row 25).
  int TextScrolls() const { return region_scrolls_ + lines_deleted_; }
  // The scroll region, 1-based rows.
  int RegionTop() const { return top_ + 1; }
  int RegionBottom() const { return bottom_ + 1; }
  // Sequences it did not know (so that a test can insist on none).
  const std::vector<std::string>& Unknown() const { return unknown_; }

 private:
  void Print(char32_t ch);
  void Csi(std::string_view body);
  void Sgr(const std::vector<int>& params);
  void LineFeed();
  void ReverseIndex();
  void InsertLines(int lines);
  void DeleteLines(int lines);
  void ScrollUp(int lines);
  void EraseCells(int row, int from, int to);
  VtCell Blank() const;

  int rows_;
  int columns_;
  bool deferred_wrap_;
  bool bce_;
  int top_ = 0;  // the scroll region, 0-based rows
  int bottom_;
  std::vector<VtCell> cells_;
  int row_ = 0;
  int column_ = 0;
  bool wrap_pending_ = false;
  VtCell pen_;
  bool g0_graphics_ = false;
  bool g1_graphics_ = false;
  bool shifted_out_ = false;
  bool autowrap_ = true;
  bool cursor_visible_ = true;
  int cursor_style_ = 0;
  int bells_ = 0;
  int scrolls_ = 0;
  int region_scrolls_ = 0;
  int lines_deleted_ = 0;
  int lines_inserted_ = 0;
  char32_t last_printed_ = U' ';  // as sent, before the line-drawing set
  bool last_graphic_ = false;     // ... which showed it as a line-drawing glyph
  std::string pending_;           // an incomplete sequence or UTF-8 character
  std::vector<std::string> unknown_;
};

}  // namespace unitprof::testing
