// The unit finder of the real binary in an 80 x 25 tmux pane, on the demo suite: F2 and Down
// at the number entry, a search typed without its accent, F1's box over the list, Enter on a
// unit, Esc back to the empty entry.
#include <gtest/gtest.h>

#include <string>

#include "small_suite.h"
#include "tmux_session.h"

namespace unitprof {
namespace {

using testing::DemoSuite;
using testing::TmuxSession;

TEST(UnitFinderInTmux, FindsAUnitByATenantsNameAndOpensIt) {
  DemoSuite demo;
  ASSERT_TRUE(demo.made);
  for (const char* term : {"tmux-256color", "xterm"}) {
    SCOPED_TRACE(term);
    TmuxSession tmux({UNITPROF_BINARY},
                     {.term = term,
                      .env = {{"SUITE_CONTEXT", demo.Context()}, {"SUITE_SOUND", "off"}},
                      .directory = demo.folder});
    ASSERT_TRUE(tmux.ok());
    ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
    tmux.SendKeys({"1"});
    ASSERT_TRUE(tmux.WaitForCursor(10)) << tmux.Screen();
    EXPECT_EQ(tmux.Row(24), std::string(22, ' ') + "Press F2 or ↓ to search by name or text.");

    tmux.SendKeys({"F2"});
    ASSERT_TRUE(tmux.WaitForText("30 of 30")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitForCursor(3, 13)) << tmux.Screen();
    tmux.SendText("cafe");
    ASSERT_TRUE(tmux.WaitForText("1 of 30")) << tmux.Screen();
    EXPECT_EQ(tmux.Row(5).find("│ B204    Café Nero Ltd  "), 1u) << tmux.Row(5);

    tmux.SendKeys({"F1"});
    ASSERT_TRUE(tmux.WaitForText("Keys of the Unit finder")) << tmux.Screen();
    EXPECT_TRUE(tmux.WaitForText("Any key closes this box.")) << tmux.Screen();
    tmux.SendKeys({"x"});
    ASSERT_TRUE(tmux.WaitUntil([](const std::string& screen) {
      return screen.find("Keys of the Unit finder") == std::string::npos;
    })) << tmux.Screen();
    EXPECT_NE(tmux.Row(3).find("▌cafe "), std::string::npos) << tmux.Row(3);

    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitForText("Review or change the profile for Unit B204")) << tmux.Screen();
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();

    // Down opens it too, with what was typed; Esc goes back to the entry, empty.
    tmux.SendKeys({"1"});
    ASSERT_TRUE(tmux.WaitForCursor(10)) << tmux.Screen();
    tmux.SendText("shop");
    tmux.SendKeys({"Down"});
    ASSERT_TRUE(tmux.WaitForText("4 of 30")) << tmux.Screen();
    EXPECT_NE(tmux.Row(6).find("SHOP1   Quayside Books"), std::string::npos) << tmux.Screen();
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitForText("Enter Unit number:")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitForCursor(10, 48)) << tmux.Screen();
    EXPECT_EQ(tmux.Row(10), std::string(28, ' ') + "Enter Unit number:▌       ▐");
  }
}

}  // namespace
}  // namespace unitprof
