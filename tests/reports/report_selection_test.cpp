// The report field selection: its frame, captions and marks, the Y/N loop with its marks
// and wrapping rows, an emptied flag, Esc and F10.
#include "reports/report_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/keys.h"
#include "reports/report_run.h"

namespace unitprof {
namespace {

using testing::ColorsAre;
using testing::kEscKey;
using testing::kF10Key;
using testing::ReportRun;
using testing::TextAt;

const std::string kUp = ExtendedKey(kScanUp);
const std::string kDown = ExtendedKey(kScanDown);
const std::string kHome = ExtendedKey(kScanHome);
const std::string kDel = ExtendedKey(kScanDel);
const std::string kEnterKey(1, kEnter);
// The marks test compares the tone list of its whole run with this, so these three records are
// what one refused key sounds; the keys that are taken must add none of their own.
const std::vector<ToneRecord> kErrorTone = {{1100, 1}, {32767, 1}, {1000, 1}};

// A run of the small suite (one unit) with `keys` typed after menu choice 2.
struct SelectionRun {
  // Where the tests below count waits, wait 0 is the menu, wait 1 the selection as it opens, and
  // each further key adds one, the last being the wait that finds the script empty and ends the
  // run. A script of n keys then gives n + 2 waits: 3 for a lone Esc, 6 for y, n, x, Esc.
  explicit SelectionRun(const std::vector<std::string>& keys) {
    run.WriteSuite({{.identifier = "A101", .name = "Jane Smith", .code = "2JS"}});
    std::vector<std::string> script = {"2"};
    script.insert(script.end(), keys.begin(), keys.end());
    run.backend.Script(script);
    run.Run();
  }
  // With `at`, a run that stopped early throws here instead of reading past the end. The reference
  // points into this run's backend, so the SelectionRun has to outlive it.
  const ScreenBuffer& Wait(size_t i) const { return run.backend.waits.at(i); }
  ReportRun run;
};

// The row of field i on the screen.
int FieldRow(int i) {
  // Field 1 stands on row 8 and field 7 on row 14, the last row inside the frame; row 7 holds no
  // field.
  return i + 7;
}

TEST(ReportSelection, IsDrawnInItsWidenedFrameWithTheCaptionsAndSevenNo) {
  SelectionRun selection({kEscKey});
  ASSERT_EQ(selection.run.backend.waits.size(), 3u);
  const ScreenBuffer& screen = selection.Wait(1);
  const SuiteContext& c = selection.run.context;
  const std::string title = " To print reports, select each field to be printed ";
  // Frame: rows 6 to 15, columns 14 to 70, the title in the top border.
  EXPECT_EQ(TextAt(screen, 6, 14, 57), "\xDA\xC4\xB4" + title + "\xC3\xC4\xBF");
  // The corner, a line and the joint take columns 14 to 16, so the title starts in column 17; 3 +
  // 51 + 3 places make the 57 of the border.
  EXPECT_TRUE(ColorsAre(screen, 6, 17, static_cast<int>(title.size()), c.ColorText, c.ColorTitle));
  for (int row = 7; row <= 14; ++row) {
    EXPECT_EQ(TextAt(screen, row, 14, 1), "\xB3") << row;
    EXPECT_EQ(TextAt(screen, row, 70, 1), "\xB3") << row;
  }
  EXPECT_EQ(TextAt(screen, 15, 14, 57), "\xC0" + std::string(55, '\xC4') + "\xD9");
  // The places just outside the frame must be untouched, which a frame drawn one row or column too
  // large would fail.
  EXPECT_EQ(TextAt(screen, 5, 1, 80), std::string(80, ' '));
  EXPECT_EQ(TextAt(screen, 16, 13, 1), " ");
  EXPECT_EQ(TextAt(screen, 6, 71, 1), " ");
  // Captions from column 24 with dashes to column 46; the marks in column 49.
  const std::vector<std::string> lines = {
      "Owner " + std::string(17, '-'),      "Pets " + std::string(18, '-'),
      "Parking " + std::string(15, '-'),    "Keys " + std::string(18, '-'),
      "Alarm code " + std::string(12, '-'), "Notes " + std::string(17, '-'),
      "Remarks " + std::string(15, '-')};
  for (int i = 1; i <= 7; ++i) {
    const int row = FieldRow(i);
    EXPECT_EQ(TextAt(screen, row, 15, 9), std::string(9, ' ')) << i;
    // Each caption is filled up to the same 23 places, for example 5 letters, a blank and 17
    // dashes for "Owner"; `lines` counts from 0 while the fields count from 1.
    EXPECT_EQ(TextAt(screen, row, 24, 23), lines[i - 1]) << i;
    EXPECT_TRUE(ColorsAre(screen, row, 24, 23, c.ColorLabel, 0)) << i;
    EXPECT_EQ(TextAt(screen, row, 47, 1), " ") << i;
    // Row 1 is left out because the editor has its flag open. On the others the 22 places from
    // column 48 run to column 69, right up to the border.
    if (i > 1) {
      EXPECT_EQ(TextAt(screen, row, 48, 22), " NO" + std::string(19, ' ')) << i;
      EXPECT_TRUE(ColorsAre(screen, row, 49, 2, c.ColorText, 0)) << i;
    }
  }
  // Row 1 is being edited: its flag between the editor's markers.
  EXPECT_EQ(TextAt(screen, FieldRow(1), 48, 3), "\xDDN\xDE");
  EXPECT_TRUE(ColorsAre(screen, FieldRow(1), 49, 1, c.ColorTitle, 7));
  EXPECT_EQ(TextAt(screen, 16, 14, 55), "  Select by Y/N - Press F10 to Enter - Esc for Menu.   ");
  // The text checked above begins with two blanks in column 14, so its 50 coloured characters
  // start in column 16.
  EXPECT_TRUE(ColorsAre(screen, 16, 16, 50, c.ColorLabel, 0));
  EXPECT_EQ(screen.CursorRow(), FieldRow(1));
  EXPECT_EQ(screen.CursorColumn(), 49);
}

TEST(ReportSelection, TheMarksFollowTheKeysTyped) {
  // y on row 1, n on row 2, a refused x on row 3.
  SelectionRun selection({"y", "n", "x", kEscKey});
  ASSERT_EQ(selection.run.backend.waits.size(), 6u);
  const SuiteContext& c = selection.run.context;
  const ScreenBuffer& after_y = selection.Wait(2);
  EXPECT_EQ(TextAt(after_y, FieldRow(1), 47, 7), "  YES  ");
  // The highlight takes five places, YES with a blank on either side. NO is written over the same
  // five in plain colours, so it needs two blanks after it.
  EXPECT_TRUE(ColorsAre(after_y, FieldRow(1), 48, 5, c.ColorItem, c.ColorAccentBack));
  EXPECT_EQ(TextAt(after_y, FieldRow(2), 48, 3), "\xDDN\xDE");  // moved on to row 2
  const ScreenBuffer& after_n = selection.Wait(3);
  EXPECT_EQ(TextAt(after_n, FieldRow(2), 47, 7), "  NO   ");
  EXPECT_TRUE(ColorsAre(after_n, FieldRow(2), 48, 5, c.ColorText, 0));
  EXPECT_EQ(TextAt(after_n, FieldRow(3), 48, 3), "\xDDN\xDE");
  const ScreenBuffer& after_x = selection.Wait(4);
  EXPECT_EQ(TextAt(after_x, FieldRow(3), 48, 3), "\xDDN\xDE");  // stays on row 3
  EXPECT_EQ(after_x.CursorRow(), FieldRow(3));
  const std::vector<ToneRecord>& tones = selection.run.backend.Tones();
  EXPECT_EQ(tones, kErrorTone);
  // Esc: back at the menu.
  EXPECT_EQ(TextAt(selection.Wait(5), 10, 19, 30), "   2 - Print the Unit Reports.");
}

TEST(ReportSelection, TheTwoBlanksEraseTheTailOfAnEarlierMark) {
  // Y on row 1, back up to it (its tail erased around the editor's markers), then N.
  SelectionRun selection({"y", kUp, "n", kEscKey});
  ASSERT_EQ(selection.run.backend.waits.size(), 6u);
  // The right marker covers the E in column 50, but the S in column 51 lies outside the markers
  // and has to be blanked, or it would stay beside the open flag.
  EXPECT_EQ(TextAt(selection.Wait(3), FieldRow(1), 47, 7), " \xDDY\xDE   ");
  const ScreenBuffer& screen = selection.Wait(4);
  EXPECT_EQ(TextAt(screen, FieldRow(1), 47, 7), "  NO   ");
  // The highlight has to go with the letters: all five places are back in the plain colours.
  EXPECT_TRUE(ColorsAre(screen, FieldRow(1), 48, 5, selection.run.context.ColorText, 0));
}

TEST(ReportSelection, RowsWrapAndHomeGoesToTheFirst) {
  struct Case {
    std::vector<std::string> keys;
    int row;  // the field being edited afterwards
  };
  // From row 1, Up wraps to 7, and Down or Enter there wraps back to 1. Down, Down, Shift-Tab goes
  // 2, 3, 2. Seven times y moves on after each answer, the last one from row 7 to row 1.
  const std::vector<Case> cases = {
      {{kUp}, 7},
      {{kUp, kDown}, 1},
      {{kUp, kEnterKey}, 1},
      {{kDown, kDown, kDown, kHome}, 1},
      {{kDown, kDown, ExtendedKey(kScanShiftTab)}, 2},
      {{std::string(1, kTab)}, 2},
      {{"y", "y", "y", "y", "y", "y", "y"}, 1},
  };
  for (const Case& test : cases) {
    std::vector<std::string> keys = test.keys;
    keys.push_back(kEscKey);
    SelectionRun selection(keys);
    // Wait 1 comes before the first key of the case, so the state after all its keys is one wait
    // per key further on.
    const ScreenBuffer& screen = selection.Wait(test.keys.size() + 1);
    // Only the left marker is compared, because the flag behind it differs: after seven times y
    // the reopened row 1 holds a Y.
    EXPECT_EQ(TextAt(screen, FieldRow(test.row), 48, 3).substr(0, 1), "\xDD")
        << ::testing::PrintToString(test.keys);
    EXPECT_EQ(screen.CursorRow(), FieldRow(test.row)) << ::testing::PrintToString(test.keys);
  }
}

TEST(ReportSelection, AFlagEmptiedWithDelShowsNoAndIsNotSelected) {
  // Row 1 emptied and left with Enter; F10 and a key at the printer box: nothing printed.
  SelectionRun selection({kDel, kEnterKey, kF10Key, "x"});
  const ScreenBuffer& screen = selection.Wait(3);  // row 2 being edited
  EXPECT_EQ(TextAt(screen, FieldRow(1), 47, 7), "  NO   ");
  // The key at the printer box is x and not Esc, so the empty output is due to no field being
  // selected, not to the box being left.
  EXPECT_EQ(selection.run.backend.Printed(), "");
  EXPECT_EQ(selection.run.backend.PrinterJobsEnded(), 0);
}

TEST(ReportSelection, EscDropsTheFlagsAndTheNextOpeningShowsSevenNo) {
  SelectionRun selection({"y", "y", kEscKey, "2", kEscKey});
  // Waits 2 and 3 follow the two y, wait 4 is the menu after Esc, and wait 5 the selection opened
  // anew by the second "2".
  const ScreenBuffer& again = selection.Wait(5);
  EXPECT_EQ(TextAt(again, FieldRow(1), 48, 3), "\xDDN\xDE");
  // Row 2 matters most here, as it was marked YES before Esc; row 1, also marked then, is the open
  // one checked above.
  for (int i = 2; i <= 7; ++i) EXPECT_EQ(TextAt(again, FieldRow(i), 48, 5), " NO  ") << i;
  EXPECT_EQ(selection.run.backend.Printed(), "");
}

TEST(ReportSelection, F10WithNoFieldShowsThePrinterBoxAndPrintsNothing) {
  SelectionRun selection({kF10Key, "x"});
  ASSERT_EQ(selection.run.backend.waits.size(), 4u);
  const ScreenBuffer& box = selection.Wait(2);
  const SuiteContext& c = selection.run.context;
  // The box over the selection screen, which stays above it.
  EXPECT_EQ(TextAt(box, 6, 14, 3), "\xDA\xC4\xB4");
  EXPECT_EQ(TextAt(box, FieldRow(2), 24, 5), "Pets ");
  const std::string title = " Prepare the printer ";
  // The box starts on row 16, where the selection's key line was, and is 59 places wide: 19 up to
  // the title, 21 for it and 19 after it, which puts the title in column 32.
  EXPECT_EQ(TextAt(box, 16, 13, 59), "\xDA" + std::string(17, '\xC4') + "\xB4" + title + "\xC3" +
                                         std::string(17, '\xC4') + "\xBF");
  EXPECT_TRUE(ColorsAre(box, 16, 32, 21, c.ColorText, c.ColorAccentBack));
  for (int row = 17; row <= 21; ++row) {
    EXPECT_EQ(TextAt(box, row, 13, 1), "\xB3") << row;
    EXPECT_EQ(TextAt(box, row, 71, 1), "\xB3") << row;
  }
  EXPECT_EQ(TextAt(box, 22, 13, 59), "\xC0" + std::string(57, '\xC4') + "\xD9");
  EXPECT_EQ(TextAt(box, 18, 15, 27), "\xFE - Switch the printer off.");
  EXPECT_EQ(TextAt(box, 19, 15, 54), "\xFE - Line up the paper with the top line to be printed.");
  EXPECT_EQ(TextAt(box, 20, 15, 26), "\xFE - Switch the printer on.");
  EXPECT_EQ(TextAt(box, 21, 15, 30), "\xFE - Press any key to continue.");
  EXPECT_TRUE(ColorsAre(box, 19, 15, 54, c.ColorLabel, 0));
  EXPECT_EQ(TextAt(box, 23, 23, 36), "Press Esc for the Unit Profile Menu.");
  EXPECT_TRUE(ColorsAre(box, 23, 23, 36, c.ColorHeading, 0));
  // The list covers the whole run, so the box sounds one tone and F10 without a selection is not
  // treated as an error.
  EXPECT_EQ(selection.run.backend.Tones(), (std::vector<ToneRecord>{{1000, 1}}));
  // Any key: the menu again, nothing printed.
  EXPECT_EQ(TextAt(selection.Wait(3), 10, 19, 30), "   2 - Print the Unit Reports.");
  EXPECT_EQ(selection.run.backend.Printed(), "");
}

TEST(ReportSelection, EscAtThePrinterBoxGoesBackWithoutPrinting) {
  SelectionRun selection({"y", kF10Key, kEscKey});
  ASSERT_EQ(selection.run.backend.waits.size(), 5u);
  EXPECT_EQ(TextAt(selection.Wait(4), 10, 19, 30), "   2 - Print the Unit Reports.");
  EXPECT_EQ(selection.run.backend.Printed(), "");
  // A field is marked here, so only the Esc keeps the printer idle; the next test types the same
  // keys with x in its place and does print.
  EXPECT_EQ(selection.run.backend.PrinterJobsEnded(), 0);
}

TEST(ReportSelection, F10WithAFieldMarkedGoesOnToThePrintRun) {
  SelectionRun selection({"y", kF10Key, "x"});
  EXPECT_NE(selection.run.backend.Printed().find("Unit:A101"), std::string::npos);
  EXPECT_EQ(selection.run.backend.PrinterJobsEnded(), 1);
}

}  // namespace
}  // namespace unitprof
