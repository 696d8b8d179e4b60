// The DOS text screen's writing rules: wrap, line ends, scrolling, row 25.
#include "frame/screen_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace unitprof {
namespace {

// Fills rows 1..24 with their own number so a scroll shows.
void NumberRows(ScreenBuffer& screen) {
  for (int row = 1; row <= 25; ++row) {
    screen.MoveCursor(row, 1);
    screen.Write("row" + std::to_string(row));
  }
}

TEST(ScreenBuffer, TextRunsPastColumn80OntoTheNextRow) {
  ScreenBuffer screen;
  screen.MoveCursor(5, 78);
  screen.Write("abcde");
  EXPECT_EQ(screen.RowText(5).substr(77), "abc");
  EXPECT_EQ(screen.RowText(6).substr(0, 2), "de");
  EXPECT_EQ(screen.CursorRow(), 6);
  EXPECT_EQ(screen.CursorColumn(), 3);
}

TEST(ScreenBuffer, WritingColumn80WrapsOnlyWhenTheNextCharacterComes) {
  ScreenBuffer screen;
  NumberRows(screen);
  screen.MoveCursor(24, 1);
  screen.Write(std::string(80, '-'));
  // Nothing has scrolled yet: a full row 24 (or 25) can be written without moving the screen.
  EXPECT_EQ(screen.RowText(1).substr(0, 4), "row1");
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.PrintPosition(), 81);
  screen.LineEnd();  // the line end takes the pending wrap: one scroll, not two
  EXPECT_EQ(screen.RowText(1).substr(0, 4), "row2");
  EXPECT_EQ(screen.RowText(23), std::string(80, '-'));
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(ScreenBuffer, LineEndOnRow24ScrollsRows1To24AndKeepsRow25) {
  ScreenBuffer screen;
  NumberRows(screen);
  screen.SetColor(3, 1);
  screen.MoveCursor(24, 1);
  screen.LineEnd();
  EXPECT_EQ(screen.RowText(1).substr(0, 4), "row2");
  EXPECT_EQ(screen.RowText(23).substr(0, 5), "row24");
  EXPECT_EQ(screen.RowText(24), std::string(80, ' '));
  EXPECT_EQ(screen.At(24, 1).bg, 1);  // the new row takes the current colours
  EXPECT_EQ(screen.RowText(25).substr(0, 5), "row25");
  EXPECT_EQ(screen.CursorRow(), 24);
}

TEST(ScreenBuffer, Row25NeverScrolls) {
  ScreenBuffer screen;
  NumberRows(screen);
  screen.MoveCursor(25, 70);
  screen.Write("0123456789ABC");  // runs past column 80 on row 25
  screen.LineEnd();
  EXPECT_EQ(screen.RowText(1).substr(0, 4), "row1");
  EXPECT_EQ(screen.RowText(24).substr(0, 5), "row24");
  EXPECT_EQ(screen.RowText(25).substr(69, 11), "0123456789A");
  EXPECT_EQ(screen.RowText(25).substr(0, 5), "BCw25");  // the run went back to column 1
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(ScreenBuffer, LineEndBelowRow24MovesDownWithoutScrolling) {
  ScreenBuffer screen;
  NumberRows(screen);
  screen.MoveCursor(3, 40);
  screen.LineEnd();
  EXPECT_EQ(screen.CursorRow(), 4);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.RowText(1).substr(0, 4), "row1");
}

TEST(ScreenBuffer, ClearUsesTheCurrentColoursAndHomesTheCursor) {
  ScreenBuffer screen;
  screen.Write("x");
  screen.SetColor(14, 4);
  screen.MoveCursor(10, 10);
  screen.Clear();
  EXPECT_EQ(screen.At(25, 80), (Cell{' ', 14, 4}));
  EXPECT_EQ(screen.At(1, 1).ch, ' ');
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

}  // namespace
}  // namespace unitprof
