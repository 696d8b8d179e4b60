// The cell-buffer differences as terminal bytes, through the terminfo strings.
#include "frame/terminal/terminal_painter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <type_traits>

namespace unitprof {
namespace {

// DOS colours 0-7 as terminal colours: red and blue swap places.
constexpr int kDosToTerminal[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// An erase of fewer changed blanks than this costs more than writing them.
constexpr int kEraseOverhead = 4;

// The rows that scroll: all but the bottom one.
constexpr int kTextRows = ScreenBuffer::kRows - 1;

// A cell the terminal shows that is none of the screen's (code 0 is never painted: it shows
// as a blank), so that it compares unequal to every one of them.
constexpr Cell kUnknownCell{0, 0, 0};

// The terminal repeats a character with REP reliably only when it is plain ASCII: tmux
// repeats nothing else, and neither does ncurses ask it to.
bool Repeatable(const TerminalGlyph& glyph) {
  if (glyph.line_drawing || glyph.bytes.size() != 1) return false;
  const auto byte = static_cast<unsigned char>(glyph.bytes[0]);
  return byte >= 0x20 && byte < 0x7F;
}

constexpr uint32_t RowBit(int row) {
  return uint32_t{1} << (row - 1);
}

// Rows `first` to `last`.
constexpr uint32_t RowBits(int first, int last) {
  return (RowBit(last) << 1) - RowBit(first);
}

Cell Normalized(const Cell& cell) {
  Cell out = cell;
  if (out.ch == 0 || out.ch == 0xFF) out.ch = ' ';  // both show as blanks
  out.fg &= 15;                                     // blinking shows steady
  out.bg &= 15;
  return out;
}

void Append(std::string& out, const std::string& text, int times) {
  for (int i = 0; i < times; ++i) out += text;
}

}  // namespace

FormattedCap::FormattedCap(const std::string& cap, int first_base, int first_count,
                           int second_count)
    : cap_(cap), first_base_(first_base), first_count_(first_count), second_count_(second_count) {}

const std::string& FormattedCap::operator()(int p1, int p2) {
  const int first = p1 - first_base_;
  if (cap_.empty()) return cap_;
  if (first < 0 || first >= first_count_ || p2 < 0 || p2 >= second_count_) {
    spare_ = FormatCap(cap_, p1, p2);
    return spare_;
  }
  const auto [slot, fresh] = strings_.try_emplace(first * second_count_ + p2);
  if (fresh) slot->second = FormatCap(cap_, p1, p2);
  return slot->second;
}

TerminalAttr AttrForColors(int fg, int bg, int colors, TerminalPalette palette) {
  fg &= 15;
  bg &= 15;
  TerminalAttr attr;
  if (colors >= 256 && palette == TerminalPalette::kPc) {
    attr.fg = PcColorIndex(fg);
    attr.bg = PcColorIndex(bg);
  } else if (colors >= 16) {
    attr.fg = kDosToTerminal[fg & 7] + (fg & 8);
    attr.bg = kDosToTerminal[bg & 7] + (bg & 8);
  } else if (colors >= 8) {
    attr.fg = kDosToTerminal[fg & 7];
    attr.bg = kDosToTerminal[bg & 7];
    attr.bold = (fg & 8) != 0;
  } else {
    attr.bold = (fg & 8) != 0;
    attr.reverse = (bg & 7) != 0;
  }
  return attr;
}

int CursorStyleFor(int start, int stop) {
  const int height = stop < 8 ? 8 : stop < 14 ? 14 : stop < 16 ? 16 : 32;
  const int lines = start <= stop ? stop - start + 1 : height;  // a split cursor: a block
  return lines * 2 >= height ? 1 : 3;
}

ScreenPainter::ScreenPainter(const TerminalCaps& caps, const GlyphTable& glyphs,
                             TerminalPalette palette)
    : caps_(caps),
      glyphs_(glyphs),
      cup_(caps.cup, 0, kRows, kColumns),
      hpa_(caps.hpa, 0, kColumns),
      vpa_(caps.vpa, 0, kRows),
      cuf_(caps.cuf, 0, kColumns + 1),
      cub_(caps.cub, 0, kColumns + 1),
      ech_(caps.ech, 0, kColumns + 1),
      rep_(caps.rep, 'X', 1, kColumns + 1),
      setaf_(caps.setaf, 0, 256),
      setab_(caps.setab, 0, 256),
      csr_(caps.csr, 0, 1, 256),
      indn_(caps.indn, 0, kRows + 1),
      ss_(caps.ss, 0, 8),
      dl_(caps.dl, 0, kRows + 1),
      il_(caps.il, 0, kRows + 1) {
  for (int fg = 0; fg < 16; ++fg) {
    for (int bg = 0; bg < 16; ++bg) {
      attrs_[fg * 16 + bg] = AttrForColors(fg, bg, caps.colors, palette);
    }
  }
  const bool deletes = !caps.dl1.empty() || !caps.dl.empty();
  const bool inserts = !caps.il1.empty() || !caps.il.empty();
  can_move_lines_ = deletes && inserts;
  can_scroll_ = can_move_lines_ || (!caps.csr.empty() && (!caps.ind.empty() || !caps.indn.empty()));
  sgr0_ends_line_drawing_ =
      !caps.rmacs.empty() && (caps.sgr0.find(caps.rmacs) != std::string::npos ||
                              caps.sgr0.find("\033(B") != std::string::npos);
}

void ScreenPainter::SetTerminalSize(int rows, int columns) {
  if (rows == term_rows_ && columns == term_columns_) return;
  term_rows_ = rows;
  term_columns_ = columns;
  Invalidate();
}

void ScreenPainter::Invalidate() {
  shown_valid_ = false;
  cursor_known_ = false;
  attr_known_ = false;
  cursor_visible_ = -1;
  cursor_style_ = 0;
}

bool ScreenPainter::SameLook(const Cell& a, const Cell& b) const {
  if (a.ch != b.ch) return false;
  const TerminalAttr& x = AttrOf(a);
  const TerminalAttr& y = AttrOf(b);
  if (a.ch == ' ') return x.bg == y.bg && x.reverse == y.reverse;  // a blank has no ink
  return x == y;
}

Cell ScreenPainter::DefaultBlank() const {
  const Cell blank{' ', 7, 0};
  return AttrOf(blank) == TerminalAttr{} ? blank : kUnknownCell;
}

bool ScreenPainter::CanErase(const TerminalAttr& attr) const {
  if ((caps_.ech.empty() && caps_.el.empty()) || attr.reverse) return false;
  return attr.bg == -1 || caps_.bce;
}

void ScreenPainter::Reset(std::string& out) {
  out += caps_.sgr0;
  attr_ = TerminalAttr{};
  attr_known_ = true;
  if (line_drawing_ != 0 && !sgr0_ends_line_drawing_) out += caps_.rmacs;
  line_drawing_ = 0;
}

void ScreenPainter::ClearAll(std::string& out) {
  Reset(out);
  // Where the terminal erases in the current background, the clear paints the screen's
  // commonest background at once (where the terminal is exactly the screen's size) or black
  // (the ground around the screen on a larger one). Elsewhere it leaves the terminal's own
  // colours, and every cell is still to paint.
  Cell fill = caps_.bce ? Cell{' ', 7, 0} : DefaultBlank();
  if (caps_.bce && term_rows_ == kRows && term_columns_ == kColumns) {
    std::map<int, int> counts;
    const Cell* commonest = nullptr;
    int best = 0;
    for (const Cell& cell : wanted_) {
      if (cell.ch != ' ' || AttrOf(cell).reverse) continue;
      const int count = ++counts[AttrOf(cell).bg];
      if (count > best) {
        best = count;
        commonest = &cell;
      }
    }
    if (commonest != nullptr) fill = *commonest;
  }
  if (fill.ch != 0) SetBlankAttr(AttrOf(fill), out);
  out += caps_.clr;
  shown_.fill(fill);
  shown_valid_ = true;
  cursor_known_ = true;
  column_known_ = true;
  cursor_row_ = 1;
  cursor_column_ = 1;
  wrap_pending_ = false;
}

void ScreenPainter::Paint(const ScreenBuffer& screen, std::string& out) {
  // Present comes before every key read: an unchanged screen must cost next to nothing, and
  // a typed character little more than its row. Only the rows whose stamp moved since the
  // last Paint are compared, and only the rows that changed are painted.
  static_assert(std::has_unique_object_representations_v<Cell>);  // bytes compare as cells
  static_assert(kRows <= 32);
  uint32_t changed = 0;
  for (int row = 1; row <= kRows; ++row) {
    const uint64_t stamp = screen.RowStamp(row);
    if (stamp == painted_stamps_[row - 1]) continue;
    painted_stamps_[row - 1] = stamp;
    const int base = (row - 1) * kColumns;
    if (std::memcmp(&screen.At(row, 1), &painted_[base], kColumns * sizeof(Cell)) == 0) continue;
    std::copy_n(&screen.At(row, 1), kColumns, &painted_[base]);
    for (int i = base; i < base + kColumns; ++i) wanted_[i] = Normalized(painted_[i]);
    changed |= RowBit(row);
  }
  if (shown_valid_ && changed == 0 && screen.Shape() == painted_shape_ &&
      screen.CursorRow() == painted_row_ && screen.CursorColumn() == painted_column_) {
    return;
  }
  painted_shape_ = screen.Shape();
  painted_row_ = screen.CursorRow();
  painted_column_ = screen.CursorColumn();
  uint32_t to_paint = changed | unfinished_rows_;
  if (!shown_valid_) {
    ClearAll(out);
    to_paint = RowBits(1, kRows);
  } else if (const Scroll scrolled = ScrolledRows(to_paint); scrolled.count > 0) {
    ScrollTextRows(scrolled, out);
    to_paint |= RowBits(1, kTextRows);
  }
  unfinished_rows_ = 0;
  for (int row = 1; row <= kRows; ++row) {
    if ((to_paint & RowBit(row)) == 0) continue;
    if (row <= term_rows_) PaintRow(row, out);
    // A row the terminal cannot show whole (a smaller terminal, a bottom-right cell it
    // cannot write) is looked at again on the next Paint.
    const int base = (row - 1) * kColumns;
    if (row > term_rows_ ||
        std::memcmp(&shown_[base], &wanted_[base], kColumns * sizeof(Cell)) != 0) {
      unfinished_rows_ |= RowBit(row);
    }
  }

  const CursorShape& shape = screen.Shape();
  if (shape.visible) {
    MoveTo(screen.CursorRow(), screen.CursorColumn(), false, out);
    if (cursor_visible_ != 1) {
      out += caps_.cnorm;
      cursor_visible_ = 1;
      cursor_style_ = 0;  // some cnorm strings also set the blinking
    }
    const int style = CursorStyleFor(shape.start, shape.stop);
    if (!caps_.ss.empty() && style != cursor_style_) {
      out += ss_(style);
      cursor_style_ = style;
      shape_sent_ = true;
    }
  } else if (cursor_visible_ != 0) {
    out += caps_.civis;
    cursor_visible_ = 0;
  }
}

ScreenPainter::Scroll ScreenPainter::ScrolledRows(uint32_t to_paint) const {
  // Rows 1-24 (or the top of them) scroll in the terminal only when it is at least that tall.
  if (!can_scroll_ || term_rows_ < kRows) return {};
  auto same_row = [this](int wanted_row, int shown_row) {
    return std::memcmp(&wanted_[(wanted_row - 1) * kColumns], &shown_[(shown_row - 1) * kColumns],
                       kColumns * sizeof(Cell)) == 0;
  };
  // The rows not to paint show what is wanted already.
  int unchanged = 0;
  int unchanged_below = 0;  // of the rows at the bottom of rows 1-24, none changed
  for (int row = kTextRows; row >= 1; --row) {
    const bool same = (to_paint & RowBit(row)) == 0 || same_row(row, row);
    unchanged += same ? 1 : 0;
    if (same && unchanged_below == kTextRows - row) ++unchanged_below;
  }
  // A scroll costs about what repainting a short row does: worth it from two rows saved on.
  constexpr int kRowsSaved = 2;
  if (unchanged > kTextRows - kRowsSaved) return {};
  // The region is rows 1-24, or only the rows above those at the bottom that stay as they
  // are (the echo's blank row 24): they need not come in again, which a terminal that
  // brings rows in in its own colours would have to paint whole.
  Scroll best;
  int best_saved = unchanged + kRowsSaved - 1;
  for (const int bottom : {kTextRows, kTextRows - unchanged_below}) {
    const int kept = kTextRows - bottom;
    for (int count = 1; count < bottom; ++count) {
      int saved = kept;
      for (int row = 1; row + count <= bottom; ++row) saved += same_row(row, row + count) ? 1 : 0;
      if (saved > best_saved || (saved == best_saved && best.count > 0 && bottom < best.bottom)) {
        best_saved = saved;
        best = Scroll{count, bottom};
      }
    }
  }
  return best;
}

void ScreenPainter::ScrollTextRows(const Scroll& scroll, std::string& out) {
  const int count = scroll.count;
  const int bottom = scroll.bottom;
  // The rows scrolled in are blanks in the current background where the terminal erases in
  // it: that of the last cell of the region's bottom row, where the text of a line end
  // leaves off. Elsewhere they are blanks in the terminal's own colours, still to paint.
  Cell incoming = DefaultBlank();
  if (caps_.bce) {
    incoming = wanted_[bottom * kColumns - 1];
    incoming.ch = ' ';
    if (AttrOf(incoming).reverse) incoming = Cell{' ', 7, 0};  // erasing does not reverse
    SetBlankAttr(AttrOf(incoming), out);
  }
  // Deleting the top rows and inserting as many above the rows that belong below the region
  // moves the same rows as a scroll region does, and leaves the cursor's row known: the
  // cheaper of the two where the terminal has both.
  const bool moves_lines =
      can_move_lines_ && (caps_.csr.empty() || [&] {
        const std::string& home = caps_.home.empty() ? cup_(0, 0) : caps_.home;
        const size_t by_lines = home.size() + Lines(caps_.dl1, dl_, count).size() +
                                cup_(bottom - count, 0).size() +
                                Lines(caps_.il1, il_, count).size() + caps_.cr.size();
        const size_t by_region = csr_(0, bottom - 1).size() + cup_(bottom - 1, 0).size() +
                                 Lines(caps_.ind, indn_, count).size() +
                                 csr_(0, term_rows_ - 1).size() + cup_(bottom - 1, 0).size();
        return by_lines <= by_region;
      }());
  if (!moves_lines) {
    out += csr_(0, bottom - 1);
    cursor_known_ = false;  // the cursor is anywhere after a change of the region
    MoveTo(bottom, 1, false, out);
    out += Lines(caps_.ind, indn_, count);
    out += csr_(0, term_rows_ - 1);
    cursor_known_ = false;
  } else {
    // The rows below the deleted ones move up, the bottom row too, until the insertion
    // pushes those below the region back.
    MoveTo(1, 1, false, out);
    out += Lines(caps_.dl1, dl_, count);
    LinesMoved();
    MoveTo(bottom - count + 1, 1, false, out);
    out += Lines(caps_.il1, il_, count);
    LinesMoved();
  }
  std::copy(shown_.begin() + count * kColumns, shown_.begin() + bottom * kColumns, shown_.begin());
  std::fill(shown_.begin() + (bottom - count) * kColumns, shown_.begin() + bottom * kColumns,
            incoming);
}

std::string ScreenPainter::Lines(const std::string& one, FormattedCap& many, int count) {
  if (many(count).empty() || (count == 1 && !one.empty())) {
    std::string lines;
    Append(lines, one, count);
    return lines;
  }
  return many(count);
}

void ScreenPainter::LinesMoved() {
  // Inserting or deleting lines keeps the cursor's row; its column is the terminal's choice.
  wrap_pending_ = false;
  column_known_ = false;
}

void ScreenPainter::PaintRow(int row, std::string& out) {
  const int base = (row - 1) * kColumns;
  const int last_column = std::min(kColumns, term_columns_);
  int column = 1;
  while (column <= last_column) {
    const Cell& want = wanted_[base + column - 1];
    if (want == shown_[base + column - 1]) {
      ++column;
      continue;
    }
    if (SameLook(want, shown_[base + column - 1])) {
      // The same to see: taken as the cell itself, so that rows compare whole for scrolling.
      shown_[base + column - 1] = want;
      ++column;
      continue;
    }
    const TerminalAttr& attr = AttrOf(want);
    // A run of blanks of one background: erased at once when that is cheaper.
    if (want.ch == ' ' && CanErase(attr)) {
      int run = 0;
      int changed = 0;
      while (column + run <= last_column) {
        const Cell& cell = wanted_[base + column + run - 1];
        if (!SameLook(cell, want)) break;
        if (!SameLook(cell, shown_[base + column + run - 1])) ++changed;
        ++run;
      }
      std::string erase = ech_(run);
      // To the terminal's last column: erasing the rest of the line may be shorter.
      if (column + run - 1 == term_columns_ && !caps_.el.empty() &&
          (erase.empty() || caps_.el.size() < erase.size())) {
        erase = caps_.el;
      }
      if (!erase.empty() && changed >= static_cast<int>(erase.size()) + kEraseOverhead) {
        MoveTo(row, column, false, out);
        SetBlankAttr(attr, out);
        out += erase;
        std::copy_n(&wanted_[base + column - 1], run, &shown_[base + column - 1]);
        column += run;
        continue;
      }
    }
    // A run of one character: written once and repeated when that is cheaper.
    const TerminalGlyph& glyph = glyphs_[want.ch];
    if (!caps_.rep.empty() && Repeatable(glyph)) {
      // Not into a bottom-right cell that scrolls the terminal when written.
      const bool last_scrolls = row == term_rows_ && caps_.am && !caps_.xenl;
      const int end = last_scrolls ? last_column - 1 : last_column;
      int run = 1;
      while (column + run <= end && wanted_[base + column + run - 1] == want) ++run;
      const std::string repeat = run > 1 ? rep_('X', run) : "";
      const bool usable = repeat.size() > 1 && repeat[0] == 'X';
      if (usable && repeat.size() - 1 < (run - 1) * glyph.bytes.size()) {
        MoveTo(row, column, true, out);
        SetAttr(attr, out);
        PutGlyph(row, column, want, out);
        out.append(repeat, 1);
        std::fill_n(&shown_[base + column - 1], run, want);
        AfterWrite(column + run - 1);
        column += run;
        continue;
      }
    }
    MoveTo(row, column, true, out);
    SetAttr(attr, out);
    PutGlyph(row, column, want, out);
    shown_[base + column - 1] = want;
    ++column;
  }
}

bool ScreenPainter::RewriteTo(int column, std::string& rewrite) const {
  const int base = (cursor_row_ - 1) * kColumns;
  for (int c = cursor_column_; c < column; ++c) {
    const Cell& cell = shown_[base + c - 1];
    if (cell.ch == 0) return false;  // not known to be a cell of the screen
    const TerminalGlyph& glyph = glyphs_[cell.ch];
    if ((glyph.line_drawing ? 1 : 0) != line_drawing_) return false;
    if (!(AttrOf(cell) == attr_)) return false;
    rewrite += glyph.bytes;
  }
  return true;
}

void ScreenPainter::MoveTo(int row, int column, bool to_write, std::string& out) {
  if (cursor_known_ && !column_known_) {
    // Only the row is known: a carriage return or a column address on it will do.
    column_known_ = true;
    cursor_known_ = false;
    const std::string& on_row = column == 1 && !caps_.cr.empty() ? caps_.cr : hpa_(column - 1);
    if (row == cursor_row_ && !on_row.empty()) {
      out += on_row;
      cursor_known_ = true;
      cursor_column_ = column;
      return;
    }
  }
  if (cursor_known_ && !wrap_pending_ && cursor_row_ == row && cursor_column_ == column) return;
  // After the last column, the next character written goes to the next row's start.
  if (cursor_known_ && wrap_pending_ && to_write && caps_.am && column == 1 &&
      row == cursor_row_ + 1 && cursor_row_ < term_rows_) {
    cursor_row_ = row;
    cursor_column_ = column;
    wrap_pending_ = false;
    return;
  }
  std::string best = cup_(row - 1, column - 1);
  auto consider = [&best](const std::string& candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) best = candidate;
  };
  if (row == 1 && column == 1) consider(caps_.home);
  if (cursor_known_ && !wrap_pending_) {
    if (row == cursor_row_) {
      if (column == 1) consider(caps_.cr);
      consider(hpa_(column - 1));
      const int distance = column - cursor_column_;
      if (distance > 0) {
        consider(cuf_(distance));
        if (!caps_.cuf1.empty() && distance <= 4) {
          std::string steps;
          Append(steps, caps_.cuf1, distance);
          consider(steps);
        }
        std::string rewrite;
        if (attr_known_ && distance <= 8 && RewriteTo(column, rewrite)) consider(rewrite);
      } else {
        consider(cub_(-distance));
        if (!caps_.cub1.empty() && -distance <= 4) {
          std::string steps;
          Append(steps, caps_.cub1, -distance);
          consider(steps);
        }
      }
    } else if (column == cursor_column_) {
      consider(vpa_(row - 1));
      const int distance = row - cursor_row_;
      const std::string& step = distance > 0 ? caps_.cud1 : caps_.cuu1;
      if (!step.empty() && std::abs(distance) <= 4) {
        std::string steps;
        Append(steps, step, std::abs(distance));
        consider(steps);
      }
    } else if (column == 1 && row == cursor_row_ + 1 && !caps_.cr.empty() && !caps_.cud1.empty()) {
      consider(caps_.cr + caps_.cud1);
    }
  }
  out += best;
  cursor_known_ = true;
  column_known_ = true;
  cursor_row_ = row;
  cursor_column_ = column;
  wrap_pending_ = false;
}

void ScreenPainter::SetAttr(const TerminalAttr& target, std::string& out) {
  if (attr_known_ && attr_ == target) return;
  const bool reset = !attr_known_ || (attr_.bold && !target.bold) ||
                     (attr_.reverse && !target.reverse) || (attr_.fg != -1 && target.fg == -1) ||
                     (attr_.bg != -1 && target.bg == -1);
  if (reset) {
    out += caps_.sgr0;
    attr_ = TerminalAttr{};
    attr_known_ = true;
    // Some sgr0 strings end the line-drawing set too (xterm's, tmux's); with others the
    // set is not known to be in force any more.
    if (line_drawing_ != 0) line_drawing_ = sgr0_ends_line_drawing_ ? 0 : -1;
  }
  if (target.bold && !attr_.bold) out += caps_.bold;
  if (target.reverse && !attr_.reverse) out += caps_.rev;
  if (target.fg != attr_.fg) out += setaf_(target.fg);
  if (target.bg != attr_.bg) out += setab_(target.bg);
  attr_ = target;
}

void ScreenPainter::SetBlankAttr(const TerminalAttr& target, std::string& out) {
  // A blank shows only its background: when that is the pen's already, the pen stays.
  if (attr_known_ && attr_.bg == target.bg && attr_.reverse == target.reverse) return;
  SetAttr(target, out);
}

void ScreenPainter::PutGlyph(int row, int column, const Cell& cell, std::string& out) {
  const TerminalGlyph& glyph = glyphs_[cell.ch];
  const int wanted = glyph.line_drawing ? 1 : 0;
  if (wanted != line_drawing_) {
    out += glyph.line_drawing ? caps_.smacs : caps_.rmacs;
    line_drawing_ = wanted;
  }
  // On a terminal that scrolls when its bottom-right cell is written, that cell is written
  // with the automatic margins off, or not at all.
  const bool scrolls = row == term_rows_ && column == term_columns_ && caps_.am && !caps_.xenl;
  if (scrolls) {
    if (caps_.rmam.empty() || caps_.smam.empty()) return;
    out += caps_.rmam;
    out += glyph.bytes;
    out += caps_.smam;
    cursor_known_ = false;
    return;
  }
  out += glyph.bytes;
  AfterWrite(column);
}

void ScreenPainter::AfterWrite(int column) {
  if (column >= term_columns_) {
    wrap_pending_ = true;
    cursor_column_ = term_columns_;
  } else {
    cursor_column_ = column + 1;
  }
}

void ScreenPainter::PaintNotice(std::string_view text, std::string& out) {
  Reset(out);
  out += caps_.clr;
  out += text;
  out += caps_.civis;
  Invalidate();
  cursor_visible_ = 0;
}

}  // namespace unitprof
