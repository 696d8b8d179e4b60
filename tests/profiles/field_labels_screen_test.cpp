// The caption set-up screen, driven from the profile menu: its frame and columns, the edit
// loop with its wrap and end keys, F10 writing the captions file and Esc reading it again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/keys.h"
#include "frame/program_run.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

using testing::ColorsAre;
using testing::ProgramRun;
using testing::ReadFile;
using testing::TextAt;
using testing::WriteFile;

const std::string kEsc(1, kEscape);
const std::string kEnterKey(1, kEnter);
const std::string kTabKey(1, kTab);
const std::string kF10 = ExtendedKey(kScanF10);
const std::string kUp = ExtendedKey(kScanUp);
const std::string kDown = ExtendedKey(kScanDown);
const std::string kHome = ExtendedKey(kScanHome);
const std::string kShiftTab = ExtendedKey(kScanShiftTab);
const std::string kCtrlEnd = ExtendedKey(kScanCtrlEnd);  // on the first place: erases the text

// The file of `labels`, seven CR LF lines.
std::string LabelsFile(const std::vector<std::string>& labels) {
  std::string bytes;
  for (const std::string& label : labels) bytes += label + "\r\n";
  return bytes;
}

std::vector<std::string> Captions() {
  return {"Caption 1", "Caption 2", "Caption 3", "Caption 4",
          "Caption 5", "Caption 6", "Caption 7"};
}

// Keys that replace the caption being edited by `text` (which must not fill the field).
std::vector<std::string> Retype(const std::string& text) {
  std::vector<std::string> keys = {kCtrlEnd};
  for (char c : text) keys.emplace_back(1, c);
  return keys;
}

// A run of the program with UPROF.DAT holding `file` ("" for no file), choosing 3 and then
// typing `keys`; it ends at the next key wait with no key left.
struct SetUpRun : ProgramRun {
  SetUpRun(const std::string& file, const std::vector<std::string>& keys) {
    if (!file.empty()) WriteFile(DataFile("UPROF.DAT"), file);
    std::vector<std::string> script = {"3"};
    script.insert(script.end(), keys.begin(), keys.end());
    backend.Script(script);
    EXPECT_EQ(Run(), "");
  }
  std::string Labels() const { return ReadFile(DataFile("UPROF.DAT")); }
  // The screen at the first key wait of the set-up screen.
  const ScreenBuffer& SetUpScreen() const { return backend.waits.at(1); }
};

TEST(FieldLabelsScreen, DrawsOneFrameWithItsTitleTheHelpLinesAndTheCaptionsInTheLeftColumn) {
  SetUpRun run("", {});
  const ScreenBuffer& shown = run.SetUpScreen();
  const SuiteContext& context = run.context;
  const std::string title = "Current field name      Change to field name";
  // Top border on row 4 from column 14 to 69, the title tab set into it.
  EXPECT_EQ(TextAt(shown, 4, 13, 58), " \xDA\xC4\xC4\xC4\xB4 " + title + " \xC3\xC4\xC4\xC4\xBF ");
  EXPECT_EQ(TextAt(shown, 4, 20, 18), "Current field name");
  EXPECT_EQ(TextAt(shown, 4, 44, 20), "Change to field name");
  EXPECT_TRUE(ColorsAre(shown, 4, 19, 46, context.ColorText, context.ColorTitle));
  EXPECT_TRUE(ColorsAre(shown, 4, 14, 5, context.ColorFrame, 0));
  EXPECT_TRUE(ColorsAre(shown, 4, 65, 5, context.ColorFrame, 0));
  for (int row = 5; row <= 12; ++row) {
    EXPECT_EQ(TextAt(shown, row, 14, 1), "\xB3") << row;
    EXPECT_EQ(TextAt(shown, row, 69, 1), "\xB3") << row;
  }
  EXPECT_EQ(TextAt(shown, 13, 14, 56), "\xC0" + std::string(54, '\xC4') + "\xD9");
  EXPECT_EQ(shown.RowText(14), std::string(80, ' '));
  // The captions as they stood, from column 20 of rows 6 to 12, in ColorLabel.
  for (int i = 1; i <= 7; ++i) {
    const std::string caption = "Field number " + std::to_string(i);
    EXPECT_EQ(TextAt(shown, i + 5, 15, 5), std::string(5, ' ')) << i;
    EXPECT_EQ(TextAt(shown, i + 5, 20, 14), caption) << i;
    EXPECT_TRUE(ColorsAre(shown, i + 5, 20, 14, context.ColorLabel, 0)) << i;
  }
  // The first caption in its edit field: markers at 44 and 65, text from 45.
  EXPECT_EQ(TextAt(shown, 6, 44, 22),
            "\xDD"
            "Field number 1      \xDE");
  EXPECT_TRUE(ColorsAre(shown, 6, 44, 22, context.ColorTitle, 7));
  EXPECT_EQ(shown.CursorRow(), 6);
  EXPECT_EQ(shown.CursorColumn(), 45);
  EXPECT_EQ(shown.RowText(22), std::string(80, '-'));
  EXPECT_EQ(TextAt(shown, 23, 1, 27), "Press Enter for line entry.");
  const std::string keys_line =
      "F10 to accept changes - Esc to cancel changes - \x18 to go up. - \x19 to go down.";
  EXPECT_EQ(TextAt(shown, 24, 1, static_cast<int>(keys_line.size())), keys_line);
}

TEST(FieldLabelsScreen, EachCaptionIsEditedOnItsOwnRowFromColumn45) {
  SetUpRun run(LabelsFile(Captions()), std::vector<std::string>(6, kEnterKey));
  ASSERT_EQ(run.backend.waits.size(), 8u);
  for (int i = 1; i <= 7; ++i) {
    const ScreenBuffer& shown = run.backend.waits[i];
    const int row = i + 5;
    EXPECT_EQ(shown.CursorRow(), row) << i;
    EXPECT_EQ(shown.CursorColumn(), 45) << i;
    EXPECT_EQ(TextAt(shown, row, 44, 22),
              "\xDD"
              "Caption " +
                  std::to_string(i) + "           \xDE")
        << i;
    // The captions done before it stand in the right column without markers.
    if (i > 1) {
      EXPECT_EQ(TextAt(shown, row - 1, 44, 22),
                " Caption " + std::to_string(i - 1) + "            ");
      EXPECT_TRUE(ColorsAre(shown, row - 1, 45, 20, run.context.ColorText, 0)) << i;
    }
  }
}

TEST(FieldLabelsScreen, TheLeftColumnKeepsTheOldCaptionWhileTheScreenIsOpen) {
  std::vector<std::string> keys = Retype("Parking bay");
  keys.push_back(kEnterKey);
  SetUpRun run(LabelsFile(Captions()), keys);
  const ScreenBuffer& shown = run.backend.waits.back();  // on caption 2
  EXPECT_EQ(shown.CursorRow(), 7);
  EXPECT_EQ(TextAt(shown, 6, 20, 9), "Caption 1");
  EXPECT_EQ(TextAt(shown, 6, 45, 20), "Parking bay         ");
}

TEST(FieldLabelsScreen, TheEndKeysMoveBetweenTheCaptionsWithWrap) {
  struct Case {
    std::string name;
    std::vector<std::string> keys;
    int caption;  // edited at the last key wait
  };
  const std::vector<Case> cases = {
      {"Up on caption 1", {kUp}, 7},
      {"Shift+Tab on caption 1", {kShiftTab}, 7},
      {"Down on caption 7", {kUp, kDown}, 1},
      {"Enter on caption 7", {kUp, kEnterKey}, 1},
      {"Tab on caption 7", {kUp, kTabKey}, 1},
      {"Down, Tab, Enter", {kDown, kTabKey, kEnterKey}, 4},
      {"Up from caption 4", {kDown, kDown, kDown, kUp}, 3},
      {"Home from caption 5", {kDown, kDown, kDown, kDown, kHome}, 1},
      {"Home on caption 1", {kHome}, 1},
      {"round the whole list", std::vector<std::string>(7, kDown), 1},
  };
  for (const Case& c : cases) {
    SetUpRun run(LabelsFile(Captions()), c.keys);
    const ScreenBuffer& shown = run.backend.waits.back();
    EXPECT_EQ(shown.CursorRow(), c.caption + 5) << c.name;
    EXPECT_EQ(shown.CursorColumn(), 45) << c.name;
    EXPECT_EQ(run.Labels(), LabelsFile(Captions())) << c.name;  // nothing saved
  }
}

TEST(FieldLabelsScreen, TypingThe20thCharacterMovesOnToTheNextCaption) {
  const std::string twenty = "Emergency contact no";
  std::vector<std::string> keys = Retype(twenty);
  keys.push_back(kF10);
  SetUpRun run(LabelsFile(Captions()), keys);
  // The last key wait before F10 is caption 2's: the 20th character ended caption 1.
  const ScreenBuffer& on_second = run.backend.waits[run.backend.waits.size() - 2];
  EXPECT_EQ(on_second.CursorRow(), 7);
  EXPECT_EQ(TextAt(on_second, 6, 45, 20), twenty);
  std::vector<std::string> expected = Captions();
  expected[0] = twenty;
  EXPECT_EQ(run.Labels(), LabelsFile(expected));
}

TEST(FieldLabelsScreen, F10WritesExactlySevenLinesWhateverTheFileHad) {
  struct Case {
    std::string name;
    std::string file;                 // UPROF.DAT before ("" none)
    std::vector<std::string> before;  // the captions it gives
  };
  std::vector<std::string> defaults;
  for (int i = 1; i <= 7; ++i) defaults.push_back("Field number " + std::to_string(i));
  const std::vector<Case> cases = {
      {"no file", "", defaults},
      {"three lines", "One\r\nTwo\r\nThree\r\n", {"One", "Two", "Three", "", "", "", ""}},
      {"nine lines", LabelsFile(Captions()) + "Eighth\r\nNinth\r\n", Captions()},
      {"bare line feeds, no last line end",
       "A\nB\nC\nD\nE\nF\nG",
       {"A", "B", "C", "D", "E", "F", "G"}},
  };
  // Caption 2 renamed, then F10 while on caption 4 with text typed into it.
  std::vector<std::string> keys = {kDown};
  for (const std::string& key : Retype("Pets")) keys.push_back(key);
  keys.insert(keys.end(), {kDown, kDown, "X", "y", kF10});
  for (const Case& c : cases) {
    SetUpRun run(c.file, keys);
    std::vector<std::string> expected = c.before;
    expected[1] = "Pets";
    // Overwriting from the first place: "Xy" over the start of caption 4.
    expected[3] = "Xy" + (expected[3].size() > 2 ? expected[3].substr(2) : "");
    EXPECT_EQ(run.Labels(), LabelsFile(expected)) << c.name;
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(run.program.FieldLabels[i], expected[i - 1]) << c.name;
    // Back on the menu, highlight on item 3.
    EXPECT_NE(run.console.Screen().RowText(7).find("Unit Profile Menu"), std::string::npos)
        << c.name;
    EXPECT_EQ(run.program.MenuChoice, 3) << c.name;
  }
}

TEST(FieldLabelsScreen, BlanksAroundATypedCaptionAreNotStored) {
  std::vector<std::string> keys = Retype("  Keys issued  ");
  keys.push_back(kF10);
  SetUpRun run(LabelsFile(Captions()), keys);
  std::vector<std::string> expected = Captions();
  expected[0] = "Keys issued";
  EXPECT_EQ(run.Labels(), LabelsFile(expected));
}

TEST(FieldLabelsScreen, EscReadsTheFileAgainAndDropsTheChangesOfTheVisit) {
  std::vector<std::string> keys = Retype("Parking bay");
  keys.push_back(kEnterKey);
  for (const std::string& key : Retype("Pets")) keys.push_back(key);
  keys.insert(keys.end(), {kEnterKey, "Z", kEsc});
  SetUpRun run(LabelsFile(Captions()), keys);
  EXPECT_EQ(run.Labels(), LabelsFile(Captions()));
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(run.program.FieldLabels[i], Captions()[i - 1]) << i;
  EXPECT_EQ(run.program.MenuChoice, 3);
}

TEST(FieldLabelsScreen, EscAfterAShortFileKeepsAChangeBeyondItsLastLineUntilF10) {
  const std::string three = "One\r\nTwo\r\nThree\r\n";
  // Caption 1 and caption 5 changed, Esc: the re-read restores caption 1 but does not reach
  // line 5. The next visit shows caption 5 as changed, and its F10 writes it.
  std::vector<std::string> keys = Retype("Uno");
  keys.insert(keys.end(), {kDown, kDown, kDown, kDown, "F", "i", "v", "e", kEsc, "3", kF10});
  SetUpRun run(three, keys);
  const ScreenBuffer& second_visit = run.backend.waits[run.backend.waits.size() - 2];
  EXPECT_EQ(TextAt(second_visit, 6, 20, 4), "One ");
  EXPECT_EQ(TextAt(second_visit, 9, 20, 4), "    ");
  EXPECT_EQ(TextAt(second_visit, 10, 20, 5), "Five ");
  EXPECT_EQ(run.Labels(), LabelsFile({"One", "Two", "Three", "", "Five", "", ""}));
}

}  // namespace
}  // namespace unitprof
