// The console over the headless backend: screen rules, errors, retry and skip.
#include "frame/console.h"

#include <gtest/gtest.h>

#include "frame/headless_backend.h"

namespace unitprof {
namespace {

TEST(ConsoleScreen, WritesAtTheCursorInTheCurrentColours) {
  HeadlessBackend backend;
  Console console(backend);
  console.SetColor(14, 1);
  console.MoveCursor(3, 5);
  console.Write("Hi");
  EXPECT_EQ(console.Screen().RowText(3).substr(4, 2), "Hi");
  EXPECT_EQ(console.Screen().At(3, 5).fg, 14);
  EXPECT_EQ(console.Screen().At(3, 6).bg, 1);
  EXPECT_EQ(console.CursorColumn(), 7);
}

}  // namespace
}  // namespace unitprof
