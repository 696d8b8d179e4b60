// The test terminal emulator.
#include "vt_screen.h"

#include <algorithm>
#include <cstdlib>

namespace unitprof::testing {
namespace {

// The VT100 line-drawing set, with the arrows and the block of the Linux console's.
constexpr char kLineDrawingKeys[] = "jklmnqtuvwxa`fg~,+.-0yz{|}";
constexpr char32_t kLineDrawingGlyphs[] = U"┘┐┌└┼─├┤┴┬│▒◆°±·←→↓↑█≤≥π≠£";

// Length of the UTF-8 sequence a lead byte starts (0: not a lead byte).
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

char32_t Utf8Decode(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const size_t length = bytes.size();
  char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i)
    ch = (ch << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  return ch;
}

}  // namespace

char32_t VtLineDrawing(char32_t ch) {
  for (int i = 0; kLineDrawingKeys[i] != '\0'; ++i) {
    if (static_cast<char32_t>(kLineDrawingKeys[i]) == ch) return kLineDrawingGlyphs[i];
  }
  return ch;
}

VtScreen::VtScreen(int rows, int columns, bool deferred_wrap, bool bce)
    : rows_(rows),
      columns_(columns),
      deferred_wrap_(deferred_wrap),
      bce_(bce),
      bottom_(rows - 1),
      cells_(rows * columns) {}

const VtCell& VtScreen::At(int row, int column) const {
  return cells_[(row - 1) * columns_ + (column - 1)];
}

VtCell VtScreen::Blank() const {
  VtCell blank;
  if (bce_) blank.bg = pen_.bg;
  return blank;
}

void VtScreen::EraseCells(int row, int from, int to) {
  for (int c = std::max(from, 0); c <= std::min(to, columns_ - 1); ++c) {
    cells_[row * columns_ + c] = Blank();
  }
}

void VtScreen::ScrollUp(int lines) {
  const auto top = cells_.begin() + top_ * columns_;
  const auto end = cells_.begin() + (bottom_ + 1) * columns_;
  for (int i = 0; i < lines; ++i) {
    std::rotate(top, top + columns_, end);
    std::fill(end - columns_, end, Blank());
    ++(top_ == 0 && bottom_ == rows_ - 1 ? scrolls_ : region_scrolls_);
  }
}

void VtScreen::InsertLines(int lines) {
  // Inside the scroll region only: the lines from the cursor's down move down, those pushed
  // past the region's bottom are lost; the cursor goes to the first column.
  if (row_ < top_ || row_ > bottom_) return;
  const auto from = cells_.begin() + row_ * columns_;
  const auto end = cells_.begin() + (bottom_ + 1) * columns_;
  const int moved = std::min(lines, bottom_ - row_ + 1);
  std::rotate(from, end - moved * columns_, end);
  std::fill(from, from + moved * columns_, Blank());
  column_ = 0;
  lines_inserted_ += moved;
}

void VtScreen::DeleteLines(int lines) {
  // Inside the scroll region only: the lines below move up, blank lines come in at the
  // region's bottom; the cursor goes to the first column.
  if (row_ < top_ || row_ > bottom_) return;
  const auto from = cells_.begin() + row_ * columns_;
  const auto end = cells_.begin() + (bottom_ + 1) * columns_;
  const int moved = std::min(lines, bottom_ - row_ + 1);
  std::rotate(from, from + moved * columns_, end);
  std::fill(end - moved * columns_, end, Blank());
  column_ = 0;
  lines_deleted_ += moved;
}

void VtScreen::ReverseIndex() {
  // At the top of the scroll region the region scrolls down; above it the cursor stops at
  // the screen's first row.
  if (row_ == top_) {
    const auto top = cells_.begin() + top_ * columns_;
    const auto end = cells_.begin() + (bottom_ + 1) * columns_;
    std::rotate(top, end - columns_, end);
    std::fill(top, top + columns_, Blank());
    ++(top_ == 0 && bottom_ == rows_ - 1 ? scrolls_ : region_scrolls_);
  } else if (row_ > 0) {
    --row_;
  }
}

void VtScreen::LineFeed() {
  // At the bottom of the scroll region the region scrolls; below it the cursor stops at the
  // screen's last row.
  if (row_ == bottom_) {
    ScrollUp(1);
  } else if (row_ + 1 < rows_) {
    ++row_;
  }
}

void VtScreen::Print(char32_t ch) {
  const char32_t sent = ch;
  if (shifted_out_ ? g1_graphics_ : g0_graphics_) ch = VtLineDrawing(ch);
  last_graphic_ = ch != sent;
  if (wrap_pending_ && autowrap_) {
    column_ = 0;
    LineFeed();
  }
  wrap_pending_ = false;
  VtCell cell = pen_;
  cell.ch = ch;
  cells_[row_ * columns_ + column_] = cell;
  last_printed_ = sent;
  if (column_ + 1 < columns_) {
    ++column_;
  } else if (autowrap_) {
    if (deferred_wrap_) {
      wrap_pending_ = true;
    } else {
      column_ = 0;
      LineFeed();
    }
  }
}

void VtScreen::Sgr(const std::vector<int>& params) {
  for (size_t i = 0; i < params.size(); ++i) {
    const int p = params[i];
    if (p == 0) {
      pen_ = VtCell{};
    } else if (p == 1) {
      pen_.bold = true;
    } else if (p == 10) {
      shifted_out_ = false;  // the Linux console's primary font
    } else if (p == 11) {
      shifted_out_ = true;
    } else if (p == 7) {
      pen_.reverse = true;
    } else if (p >= 30 && p <= 37) {
      pen_.fg = p - 30;
    } else if (p == 39) {
      pen_.fg = -1;
    } else if (p >= 40 && p <= 47) {
      pen_.bg = p - 40;
    } else if (p == 49) {
      pen_.bg = -1;
    } else if (p >= 90 && p <= 97) {
      pen_.fg = p - 90 + 8;
    } else if (p >= 100 && p <= 107) {
      pen_.bg = p - 100 + 8;
    } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
      (p == 38 ? pen_.fg : pen_.bg) = params[i + 2];
      i += 2;
    } else {
      unknown_.push_back("SGR " + std::to_string(p));
    }
  }
}

void VtScreen::Csi(std::string_view body) {
  const char final = body.back();
  bool is_private = false;
  std::string text(body.substr(0, body.size() - 1));
  if (!text.empty() && text[0] == '?') {
    is_private = true;
    text.erase(0, 1);
  }
  std::string intermediate;
  while (!text.empty() && text.back() == ' ') {
    intermediate += ' ';
    text.pop_back();
  }
  std::vector<int> params;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(';', start), text.size());
    params.push_back(end > start ? std::atoi(text.substr(start, end - start).c_str()) : 0);
    start = end + 1;
  }
  auto param = [&](size_t i, int fallback) {
    return i < params.size() && params[i] != 0 ? params[i] : fallback;
  };
  if (intermediate == " " && final == 'q') {
    cursor_style_ = param(0, 0);
    return;
  }
  if (is_private && final == 'c') return;  // the Linux console's cursor shape
  if (!text.empty() && (text[0] == '=' || text[0] == '>')) return;  // other consoles' own
  if (is_private) {
    const bool on = final == 'h';
    for (int mode : params) {
      if (mode == 25) {
        cursor_visible_ = on;
      } else if (mode == 7) {
        autowrap_ = on;
      } else if (mode == 1049) {
        if (on) std::fill(cells_.begin(), cells_.end(), VtCell{});
      } else if (mode != 1 && mode != 12) {
        unknown_.push_back("mode ?" + std::to_string(mode));
      }
    }
    return;
  }
  wrap_pending_ = final == 'm' ? wrap_pending_ : false;
  switch (final) {
    case 'H':
    case 'f':
      row_ = std::clamp(param(0, 1) - 1, 0, rows_ - 1);
      column_ = std::clamp(param(1, 1) - 1, 0, columns_ - 1);
      break;
    case '`':
    case 'G':
      column_ = std::clamp(param(0, 1) - 1, 0, columns_ - 1);
      break;
    case 'd':
      row_ = std::clamp(param(0, 1) - 1, 0, rows_ - 1);
      break;
    case 'C':
      column_ = std::min(column_ + param(0, 1), columns_ - 1);
      break;
    case 'D':
      column_ = std::max(column_ - param(0, 1), 0);
      break;
    case 'A':
      row_ = std::max(row_ - param(0, 1), 0);
      break;
    case 'B':
      row_ = std::min(row_ + param(0, 1), rows_ - 1);
      break;
    case 'X':
      EraseCells(row_, column_, column_ + param(0, 1) - 1);
      break;
    case 'K':
      EraseCells(row_, column_, columns_ - 1);
      break;
    case 'J':
      if (param(0, 0) == 2) {
        for (int r = 0; r < rows_; ++r) EraseCells(r, 0, columns_ - 1);
      } else {
        EraseCells(row_, column_, columns_ - 1);
        for (int r = row_ + 1; r < rows_; ++r) EraseCells(r, 0, columns_ - 1);
      }
      break;
    case 'b':
      // tmux repeats only a plain ASCII character; after any other the sequence is lost.
      if (last_printed_ >= 0x80 || last_graphic_) {
        unknown_.push_back("REP after a character that is not plain ASCII");
        break;
      }
      for (int i = 0; i < param(0, 1); ++i) Print(last_printed_);
      break;
    case 'm':
      Sgr(params);
      break;
    case 'r': {
      const int top = param(0, 1);
      const int bottom = param(1, rows_);
      if (top < bottom && bottom <= rows_) {
        top_ = top - 1;
        bottom_ = bottom - 1;
      }
      row_ = 0;  // the cursor goes home, as on xterm
      column_ = 0;
      break;
    }
    case 'S':
      ScrollUp(param(0, 1));
      break;
    case 'L':
      InsertLines(param(0, 1));
      break;
    case 'M':
      DeleteLines(param(0, 1));
      break;
    case 't':
    case 'l':
    case 'h':
      break;  // scroll region, window title stack, insert mode: not drawn
    default:
      unknown_.push_back("CSI " + std::string(body));
  }
}

void VtScreen::Feed(std::string_view bytes) {
  pending_.append(bytes);
  size_t i = 0;
  while (i < pending_.size()) {
    const auto byte = static_cast<unsigned char>(pending_[i]);
    if (byte == 0x1B) {
      if (i + 1 >= pending_.size()) break;
      const char kind = pending_[i + 1];
      if (kind == '[') {
        size_t end = i + 2;
        while (end < pending_.size() && (pending_[end] < 0x40 || pending_[end] > 0x7E)) ++end;
        if (end >= pending_.size()) break;
        Csi(std::string_view(pending_).substr(i + 2, end - i - 1));
        i = end + 1;
      } else if (kind == '(' || kind == ')') {
        if (i + 2 >= pending_.size()) break;
        (kind == '(' ? g0_graphics_ : g1_graphics_) = pending_[i + 2] == '0';
        i += 3;
      } else {
        if (kind == 'D') {
          wrap_pending_ = false;
          LineFeed();
        } else if (kind == 'M') {
          wrap_pending_ = false;
          ReverseIndex();
        } else if (kind != '=' && kind != '>') {
          unknown_.push_back(std::string("ESC ") + kind);
        }
        i += 2;
      }
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) {
      if (byte == '\r') {
        column_ = 0;
        wrap_pending_ = false;
      } else if (byte == '\n') {
        wrap_pending_ = false;
        LineFeed();
      } else if (byte == '\b') {
        column_ = std::max(column_ - 1, 0);
        wrap_pending_ = false;
      } else if (byte == '\a') {
        ++bells_;
      } else if (byte == 0x0E) {
        shifted_out_ = true;
      } else if (byte == 0x0F) {
        shifted_out_ = false;
      } else {
        unknown_.push_back("control " + std::to_string(byte));
      }
      ++i;
      continue;
    }
    const size_t length = Utf8Length(byte);
    if (length == 0) {
      unknown_.push_back("bad UTF-8");
      ++i;
      continue;
    }
    if (i + length > pending_.size()) break;
    Print(Utf8Decode(std::string_view(pending_).substr(i, length)));
    i += length;
  }
  pending_.erase(0, i);
}

}  // namespace unitprof::testing
