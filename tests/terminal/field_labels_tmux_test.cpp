// The real unitprof binary in an 80 x 25 tmux pane on the demo suite: choice 3, a caption
// renamed, F10, and the captions file holds it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tmux_session.h"

namespace unitprof {
namespace {

using testing::RunProgram;
using testing::TmuxSession;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Repeat(const std::string& glyph, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

// The screen column (1-based) where `text` starts in the UTF-8 `row`; 0 when not there.
int ColumnOf(const std::string& row, const std::string& text) {
  const size_t at = row.find(text);
  if (at == std::string::npos) return 0;
  int column = 1;
  for (size_t i = 0; i < at; ++i) {
    if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

TEST(FieldLabelsInTmux, ACaptionRenamedAndSavedWithF10IsInTheCaptionsFile) {
  char pattern[] = "/tmp/unitprof-captions-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  const std::string suite = root + "/suite";
  std::string output;
  ASSERT_EQ(RunProgram({MAKE_DEMO_SUITE, suite}, &output), 0) << output;
  const std::string labels = suite + "/DATA/UPROF.DAT";
  {
    TmuxSession tmux({UNITPROF_BINARY},
                     {.term = "tmux-256color",  // what tmux gives its panes
                      .env = {{"SUITE_CONTEXT", suite + "/SUITE.CTX"}, {"SUITE_SOUND", "off"}},
                      .directory = suite});
    ASSERT_TRUE(tmux.ok());
    ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
    tmux.SendKeys({"3"});
    // Drawn whole: the bottom border, the help lines and the first edit field.
    const std::string bottom = "└" + Repeat("─", 54) + "┘";
    ASSERT_TRUE(tmux.WaitUntil([&](const std::string& screen) {
      return screen.find(bottom) != std::string::npos &&
             screen.find("to go down.") != std::string::npos &&
             screen.find("▌Keys issued         ▐") != std::string::npos;
    })) << tmux.Screen();
    // The demo's captions in the left column from column 20, the first in its edit field.
    EXPECT_EQ(ColumnOf(tmux.Row(4), "┌───┤ Current field name"), 14) << tmux.Row(4);
    EXPECT_EQ(ColumnOf(tmux.Row(4), "Change to field name ├───┐"), 44) << tmux.Row(4);
    EXPECT_EQ(ColumnOf(tmux.Row(13), bottom), 14) << tmux.Row(13);
    EXPECT_EQ(ColumnOf(tmux.Row(6), "Keys issued"), 20) << tmux.Row(6);
    EXPECT_EQ(ColumnOf(tmux.Row(7), "Parking bay"), 20) << tmux.Row(7);
    EXPECT_EQ(ColumnOf(tmux.Row(12), "Maintenance notes"), 20) << tmux.Row(12);
    EXPECT_EQ(ColumnOf(tmux.Row(6), "▌Keys issued"), 44) << tmux.Row(6);

    // Each caption's edit drops the keys typed before it began: keys wait for its cursor.
    ASSERT_TRUE(tmux.WaitForCursor(6, 45)) << tmux.Screen();
    tmux.SendKeys({"Down"});
    ASSERT_TRUE(tmux.WaitForCursor(7, 45)) << tmux.Screen();
    tmux.SendKeys({"C-End"});
    tmux.SendText("  Parking space ");
    tmux.SendKeys({"F10"});
    ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
    EXPECT_EQ(ReadBytes(labels),
              "Keys issued\r\nParking space\r\nPets\r\nEmergency contact\r\nMeter numbers\r\n"
              "Access notes\r\nMaintenance notes\r\n");

    // The next visit shows the new caption in the left column; Esc leaves the file as it is.
    tmux.SendKeys({"3"});
    ASSERT_TRUE(tmux.WaitForText("▌Keys issued         ▐")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitForText("Parking space")) << tmux.Screen();
    EXPECT_EQ(ColumnOf(tmux.Row(7), "Parking space"), 20) << tmux.Row(7);
    ASSERT_TRUE(tmux.WaitForCursor(6, 45)) << tmux.Screen();
    tmux.SendKeys({"x", "Escape"});
    ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
  }
  // The whole file as F10 left it: the Esc of the second visit wrote nothing.
  EXPECT_EQ(ReadBytes(labels),
            "Keys issued\r\nParking space\r\nPets\r\nEmergency contact\r\nMeter numbers\r\n"
            "Access notes\r\nMaintenance notes\r\n");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(suite + "/DATA")) {
    ++files;
  }
  // UPROF.DAT, UNITDS.DAT and the history of saves, nothing left beside them; the history
  // holds the one caption save.
  EXPECT_EQ(files, 3);
  const std::string history = ReadBytes(suite + "/DATA/UNITHIST.DAT");
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 1) << history;
  EXPECT_NE(history.find("\"kind\":\"captions\""), std::string::npos) << history;
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace unitprof
