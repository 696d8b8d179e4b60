// The 80 x 25 text screen as cells of CP437 bytes and colours: the one truth of what is shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace unitprof {

struct Cell {
  unsigned char ch = ' ';
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

struct CursorShape {
  bool visible = false;
  int start = 6;  // first scan line
  int stop = 7;   // last scan line
  bool operator==(const CursorShape&) const = default;
};

// Rows and columns are 1-based. Writing follows the DOS text screen: text runs on past
// column 80 onto the next row, and a line end (or such a run) on row 24 scrolls rows
// 1-24 up by one; row 25 never scrolls, a line end there returns to its column 1.
// Callers validate positions and colours; the buffer trusts them.
class ScreenBuffer {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  ScreenBuffer();

  // Blanks every cell in the current colours; cursor to 1,1.
  void Clear();
  void SetColor(int fg, int bg);
  int Foreground() const { return fg_; }
  int Background() const { return bg_; }

  void MoveCursor(int row, int column);
  int CursorRow() const { return row_; }
  // The cursor's column, 1..80 (after a write into column 80 it stays on 80).
  int CursorColumn() const { return column_; }
  // The column the next character will take: 81 after a write into column 80.
  int PrintPosition() const { return wrap_pending_ ? kColumns + 1 : column_; }

  void SetCursorShape(const CursorShape& shape) { shape_ = shape; }
  const CursorShape& Shape() const { return shape_; }

  // Writes CP437 bytes at the cursor in the current colours, advancing it.
  void Write(std::string_view text);
  void LineEnd();

  const Cell& At(int row, int column) const { return cells_[Index(row, column)]; }
  void Put(int row, int column, const Cell& cell) {
    cells_[Index(row, column)] = cell;
    Touch(row);
  }

  // A stamp that changes whenever a row is written (cleared, scrolled, put to). Stamps come
  // from one counter for all buffers, so that equal stamps, of this buffer or a copy of it,
  // mean an unchanged row: the painter compares only the rows whose stamp moved.
  uint64_t RowStamp(int row) const { return stamps_[row - 1]; }

  // 25 lines of 80 CP437 bytes, each line ended by '\n'.
  std::string TextDump() const;
  // Text of one row, 80 bytes.
  std::string RowText(int row) const;

 private:
  static int Index(int row, int column) { return (row - 1) * kColumns + (column - 1); }
  void NextRow();
  void ScrollTextRows();
  void Touch(int row);

  std::array<Cell, kRows * kColumns> cells_;
  std::array<uint64_t, kRows> stamps_{};
  int row_ = 1;
  int column_ = 1;
  bool wrap_pending_ = false;
  int fg_ = 7;
  int bg_ = 0;
  CursorShape shape_;
};

}  // namespace unitprof
