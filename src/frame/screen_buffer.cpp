// The DOS text screen's writing rules over a cell buffer.
#include "frame/screen_buffer.h"

#include <algorithm>

namespace unitprof {
namespace {

uint64_t NextStamp() {
  static uint64_t last = 0;  // the program draws from one thread
  return ++last;
}

}  // namespace

ScreenBuffer::ScreenBuffer() {
  Clear();
}

void ScreenBuffer::Clear() {
  cells_.fill(Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)});
  for (int row = 1; row <= kRows; ++row) Touch(row);
  MoveCursor(1, 1);
}

void ScreenBuffer::SetColor(int fg, int bg) {
  fg_ = fg;
  bg_ = bg;
}

void ScreenBuffer::MoveCursor(int row, int column) {
  row_ = row;
  column_ = column;
  wrap_pending_ = false;
}

void ScreenBuffer::Write(std::string_view text) {
  for (char c : text) {
    if (wrap_pending_) {
      NextRow();
      column_ = 1;
      wrap_pending_ = false;
    }
    cells_[Index(row_, column_)] =
        Cell{static_cast<unsigned char>(c), static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
    Touch(row_);
    if (column_ == kColumns) {
      wrap_pending_ = true;
    } else {
      ++column_;
    }
  }
}

void ScreenBuffer::LineEnd() {
  wrap_pending_ = false;
  NextRow();
  column_ = 1;
}

void ScreenBuffer::NextRow() {
  if (row_ < kRows - 1) {
    ++row_;
  } else if (row_ == kRows - 1) {
    ScrollTextRows();
  }
  // Row 25 stays where it is.
}

void ScreenBuffer::ScrollTextRows() {
  std::copy(cells_.begin() + kColumns, cells_.begin() + (kRows - 1) * kColumns, cells_.begin());
  std::fill(cells_.begin() + (kRows - 2) * kColumns, cells_.begin() + (kRows - 1) * kColumns,
            Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)});
  for (int row = 1; row < kRows; ++row) Touch(row);
}

void ScreenBuffer::Touch(int row) {
  stamps_[row - 1] = NextStamp();
}

std::string ScreenBuffer::TextDump() const {
  std::string out;
  out.reserve(kRows * (kColumns + 1));
  for (int row = 1; row <= kRows; ++row) {
    out += RowText(row);
    out += '\n';
  }
  return out;
}

std::string ScreenBuffer::RowText(int row) const {
  std::string out(kColumns, ' ');
  for (int column = 1; column <= kColumns; ++column) {
    out[column - 1] = static_cast<char>(At(row, column).ch);
  }
  return out;
}

}  // namespace unitprof
