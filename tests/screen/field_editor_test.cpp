// The field editor in text mode: keys, typed characters, endings, trimming, drawing, cursor.
#include "screen/field_editor.h"

#include <gtest/gtest.h>

#include "screen/field_editor_harness.h"

namespace unitprof::testing {
namespace {

using Setup = void (*)(EditParams&);

// One edit from a given text through a key script (in the harness's key notation), with
// the text, the ending key (same notation) and the tones it gives.
struct TextCase {
  const char* name;
  const char* text;
  Setup setup;  // changes to the program's field settings, or nullptr
  const char* keys;
  const char* want_text;
  const char* want_end;
  const char* want_tones;
};

void PrintTo(const TextCase& c, std::ostream* out) {
  *out << c.name;
}

const TextCase kTextCases[] = {
    // Main paths.
    {"EnterKeepsTheText", "Hello", nullptr, "{Enter}", "Hello", "{Enter}", ""},
    {"OverwriteIsTheStartingMode", "Hello", nullptr, "abc{Enter}", "abclo", "{Enter}", ""},
    {"InsInsertsAtTheCursor", "Hello", nullptr, "{Ins}ab{Enter}", "abHello", "{Enter}", ""},
    {"InsTwiceOverwritesAgain", "Hello", nullptr, "{Ins}{Ins}x{Enter}", "xello", "{Enter}", ""},
    {"TypingIntoTheLastPlaceEndsTheEdit", "Hello", nullptr, "{End}abcde", "Helloabcde", "", ""},
    {"OnePlaceFieldEndsAfterOneKey", "", [](EditParams& e) { e.Width = 1; }, "x", "x", "", ""},
    {"TooLongTextIsCutToTheWidth", "ABCDEFGHIJKL", nullptr, "{Enter}", "ABCDEFGHIJ", "{Enter}", ""},
    {"CutComesBeforeTrimming", "  Hi  ", [](EditParams& e) { e.Width = 3; }, "{Enter}", "H",
     "{Enter}", ""},
    {"TrimmedAtTheStart", "  Hi  ", nullptr, "x{Enter}", "xi", "{Enter}", ""},
    {"UntrimmedWithJustifyZero", "  Hi  ", [](EditParams& e) { e.Justify = 0; }, "x{Enter}",
     "x Hi  ", "{Enter}", ""},
    {"WithoutAutoExitTheLastPlaceDoesNotEnd", "",
     [](EditParams& e) {
       e.AutoExit = 0;
       e.Width = 3;
     },
     "abcd{Enter}", "abc", "{Enter}", "E"},

    // The report selection's Y/N field.
    {"YesNoFieldTakesACapital", "N",
     [](EditParams& e) {
       e.Width = 1;
       e.AllowChars = "YN";
       e.UpperCase = 1;
     },
     "y", "Y", "", ""},
    {"YesNoFieldRefusesOtherLetters", "N",
     [](EditParams& e) {
       e.Width = 1;
       e.AllowChars = "YN";
       e.UpperCase = 1;
     },
     "x{Enter}", "N", "{Enter}", "E"},
    {"YesNoFieldEndsOnDown", "N",
     [](EditParams& e) {
       e.Width = 1;
       e.AllowChars = "YN";
       e.UpperCase = 1;
     },
     "{Down}", "N", "{Down}", ""},

    // Which typed characters are taken.
    {"ControlCharacterRefused", "", nullptr, "{#1}{Enter}", "", "{Enter}", "E"},
    {"CodeZeroRefused", "", nullptr, "{#0}{Enter}", "", "{Enter}", "E"},
    {"Code127Refused", "", nullptr, "{#127}{Enter}", "", "{Enter}", "E"},
    // The letters, signs and lines of code page 437: e acute, a box corner, the no-break space.
    {"CodesAbove127Taken", "", nullptr, "{#130}{#200}{#255}{Enter}", "\x82\xC8\xFF", "{Enter}", ""},
    {"UntypableCharacterRefused", "", nullptr, "a{#0}b{Enter}", "ab", "{Enter}", "E"},
    {"PrintableBoundsTaken", "", nullptr, "~ !{Enter}", "~ !", "{Enter}", ""},
    {"AllowCharsAloneDecides", "", [](EditParams& e) { e.AllowChars = "a\x01"; }, "{#1}ab{Enter}",
     "\x01"
     "a",
     "{Enter}", "E"},
    {"RejectCharsRefused", "", [](EditParams& e) { e.RejectChars = "xy"; }, "axyb{Enter}", "ab",
     "{Enter}", "EE"},
    {"RejectCharsWinOverAllowChars", "",
     [](EditParams& e) {
       e.AllowChars = "ab";
       e.RejectChars = "b";
     },
     "ab{Enter}", "a", "{Enter}", "E"},
    {"LowerCaseKeptWithoutUpperCase", "", nullptr, "ab{Enter}", "ab", "{Enter}", ""},
    {"UpperCaseOnlyTouchesLetters", "", [](EditParams& e) { e.UpperCase = 1; }, "az1{#224}{Enter}",
     "AZ1\xE0", "{Enter}", ""},
    // e acute, u umlaut, n tilde, a ring have capitals in code page 437; a acute and sharp s
    // have none.
    {"UpperCaseMakesTheCapitalsCodePage437Has", "", [](EditParams& e) { e.UpperCase = 1; },
     "{#130}{#129}{#164}{#134}{#160}{#225}{Enter}", "\x90\x9A\xA5\x8F\xA0\xE1", "{Enter}", ""},
    // Ctrl+End is the extended key of "u": the capital letter must not be made of it.
    {"UpperCaseLeavesExtendedKeysAlone", "", [](EditParams& e) { e.UpperCase = 1; }, "{CtrlEnd}",
     "", "{CtrlEnd}", ""},
    {"InsertIntoAFullFieldRefused", "HelloWorld", nullptr, "{Ins}x{Enter}", "HelloWorld", "{Enter}",
     "E"},
    {"RefusedCharacterAfterAFullFieldEndsWithEmptyKey", "HelloWorld", nullptr, "{End}x",
     "HelloWorld", "", "E"},

    // The editing keys, row by row.
    {"BackspaceOnThePlaceOneRefused", "Hi", nullptr, "{Bksp}{Enter}", "Hi", "{Enter}", "E"},
    {"BackspaceDeletesBeforeTheCursor", "Hello", nullptr, "{Right}{Right}{Bksp}{Enter}", "Hllo",
     "{Enter}", ""},
    {"BackspaceAtTheEnd", "Hello", nullptr, "{End}{Bksp}{Bksp}{Enter}", "Hel", "{Enter}", ""},
    {"HomeEnds", "Hello", nullptr, "ab{Home}", "abllo", "{Home}", ""},
    {"EndOnAnEmptyTextDoesNothing", "", nullptr, "{End}x{Enter}", "x", "{Enter}", ""},
    {"EndGoesAfterTheText", "Hello", nullptr, "{End}x{Enter}", "Hellox", "{Enter}", ""},
    {"LeftOnThePlaceOneRefused", "Hello", nullptr, "{Left}x{Enter}", "xello", "{Enter}", "E"},
    {"LeftMovesBack", "Hello", nullptr, "{End}{Left}x{Enter}", "Hellx", "{Enter}", ""},
    {"RightMovesOn", "Hello", nullptr, "{Right}x{Enter}", "Hxllo", "{Enter}", ""},
    {"RightStopsAfterTheText", "Hi", nullptr, "{Right}{Right}{Right}x{Enter}", "Hix", "{Enter}",
     "E"},
    {"RightStopsOnTheLastPlace", "HelloWorld", nullptr,
     "{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}x", "HelloWorlx", "",
     "E"},
    {"DelDeletesAtTheCursor", "Hello", nullptr, "{Right}{Del}{Enter}", "Hllo", "{Enter}", ""},
    {"DelAfterTheTextRefused", "Hello", nullptr, "{End}{Del}{Enter}", "Hello", "{Enter}", "E"},
    {"CtrlEndErasesFromTheCursor", "Hello", nullptr, "{Right}{Right}{CtrlEnd}{Enter}", "He",
     "{Enter}", ""},
    {"CtrlEndTwiceEmptiesThenEnds", "Hello", nullptr, "{CtrlEnd}{CtrlEnd}", "", "{CtrlEnd}", ""},
    {"CtrlEndOnAnEmptyTextEnds", "", nullptr, "{CtrlEnd}", "", "{CtrlEnd}", ""},
    {"UpEnds", "Hello", nullptr, "{Up}", "Hello", "{Up}", ""},
    {"DownEnds", "Hello", nullptr, "{Down}", "Hello", "{Down}", ""},
    {"TabEnds", "Hello", nullptr, "{Tab}", "Hello", "{Tab}", ""},
    {"ShiftTabEnds", "Hello", nullptr, "{ShiftTab}", "Hello", "{ShiftTab}", ""},
    {"NavigationKeysOffRefusesThem", "Hello", [](EditParams& e) { e.NavigationKeys = 0; },
     "{Tab}{Up}{Down}{Home}{ShiftTab}{Enter}", "Hello", "{Enter}", "EEEEE"},
    {"UnknownExtendedKeyRefused", "Hello", nullptr, "{^59}{Enter}", "Hello", "{Enter}", "E"},

    // Which keys switch insert off: Left, Right, an erasing Ctrl+End; Backspace and Del
    // leave it on.
    {"LeftSwitchesInsertOff", "Hello", nullptr, "{Right}{Ins}{Left}x{Enter}", "xello", "{Enter}",
     ""},
    {"RightSwitchesInsertOff", "Hello", nullptr, "{Ins}{Right}x{Enter}", "Hxllo", "{Enter}", ""},
    {"BackspaceKeepsInsertOn", "Hello", nullptr, "{Right}{Ins}{Bksp}x{Enter}", "xello", "{Enter}",
     ""},
    {"DelKeepsInsertOn", "Hello", nullptr, "{Ins}{Del}x{Enter}", "xello", "{Enter}", ""},

    // Ending keys of the caller's own.
    {"EscapeRefusedWhenNotListed", "Hello", [](EditParams& e) { e.ExitKeys = ""; }, "{Esc}{Enter}",
     "Hello", "{Enter}", "E"},
    {"EscapeListedEndsWithTheTextSoFar", "", nullptr, "ab  {Esc}", "ab", "{Esc}", ""},
    {"F10Listed", "Hello", nullptr, "{F10}", "Hello", "{F10}", ""},
    {"CtrlEnterRefusedWhenNotListed", "Hello", nullptr, "{CtrlEnter}{Enter}", "Hello", "{Enter}",
     "E"},
    {"CtrlEnterListed", "Hello", [](EditParams& e) { e.ExitKeys.assign(1, '\n'); }, "{CtrlEnter}",
     "Hello", "{CtrlEnter}", ""},
    {"ExitKeysComeBeforeAnEditingMeaning", "Hello", [](EditParams& e) { e.ExitKeys = "K\b"; },
     "{End}{Left}", "Hello", "{Left}", ""},
    {"ExitKeyBackspaceDeletesNothing", "Hello", [](EditParams& e) { e.ExitKeys.assign(1, '\b'); },
     "{End}{Bksp}", "Hello", "{Bksp}", ""},
    {"ATypedLetterNeverMatchesExitKeys", "Hello", nullptr, "D{Enter}", "Dello", "{Enter}", ""},

    // The automatic exit holds the key that met it.
    {"RefusedRightOnAFullFieldEndsWithItsCode", "HelloWorld", nullptr, "{End}{Right}", "HelloWorld",
     "{Right}", "E"},
    {"InsOnAFullFieldEndsWithItsCode", "HelloWorld", nullptr, "{End}{Ins}", "HelloWorld", "{Ins}",
     ""},
    {"EndOnAFullFieldDoesNotEnd", "HelloWorld", nullptr, "{End}{End}{Left}{Enter}", "HelloWorld",
     "{Enter}", ""},

    // Trimming and alignment.
    {"JustifyNoneBelowOne", "  Hi  ", [](EditParams& e) { e.Justify = -1; }, "{Enter}", "  Hi  ",
     "{Enter}", ""},
    {"JustifyOneLeadingBlanks", "  Hi  ", [](EditParams& e) { e.Justify = 1; }, "{Enter}", "Hi  ",
     "{Enter}", ""},
    {"JustifyTwoTrailingBlanks", "  Hi  ", [](EditParams& e) { e.Justify = 2; }, "{Enter}", "  Hi",
     "{Enter}", ""},
    {"JustifyFourCentres", "Hi", [](EditParams& e) { e.Justify = 4; }, "{Enter}", "    Hi",
     "{Enter}", ""},
    {"JustifyFourCentresOddRest", "Hi!", [](EditParams& e) { e.Justify = 4; }, "{Enter}", "   Hi!",
     "{Enter}", ""},
    {"JustifyFourAgainAfterTyping", "Hi", [](EditParams& e) { e.Justify = 4; }, "{End}x{Enter}",
     "   Hix", "{Enter}", ""},
    {"JustifyFiveRightAligns", "Hi", [](EditParams& e) { e.Justify = 5; }, "{Enter}", "        Hi",
     "{Enter}", ""},
    {"JustifyAboveFiveTrimsBoth", "  Hi  ", [](EditParams& e) { e.Justify = 9; }, "{Enter}", "Hi",
     "{Enter}", ""},
    {"OnlyTheBlankIsTrimmed", "\tHi\xFF", nullptr, "{Enter}", "\tHi\xFF", "{Enter}", ""},
};

class FieldEditorText : public ::testing::TestWithParam<TextCase> {};

TEST_P(FieldEditorText, GivesTextEndKeyAndTones) {
  const TextCase& c = GetParam();
  EditorHarness harness;
  harness.params.FieldText = c.text;
  if (c.setup != nullptr) c.setup(harness.params);
  ASSERT_TRUE(harness.Run(c.keys)) << "still waiting for a key";
  EXPECT_EQ(harness.params.FieldText, c.want_text);
  EXPECT_EQ(harness.params.EndKey, EndKeyOf(c.want_end));
  EXPECT_EQ(harness.Tones(), c.want_tones);
  EXPECT_EQ(harness.backend.KeysLeft(), 0u) << "ended before the last key";
  // The final display: the returned text padded with blanks, the markers gone, all in the
  // final colours.
  const EditParams& p = harness.params;
  const int first = p.FieldStyle == 1 ? p.Column - 1 : p.Column;
  const int last = p.FieldStyle == 1 ? p.Column + p.Width : p.Column + p.Width - 1;
  std::string shown = p.FieldText;
  shown.resize(p.Width, ' ');
  if (p.FieldStyle == 1) shown = " " + shown + " ";
  EXPECT_EQ(harness.Cells(p.Row, first, last), shown);
  EXPECT_TRUE(harness.ColoursAre(p.Row, first, last, p.DoneFg, p.DoneBg));
  EXPECT_TRUE(harness.IsPattern(p.Row, first - 1));
  EXPECT_TRUE(harness.IsPattern(p.Row, last + 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldEditorText, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The field while the edit waits for its next key: the places as shown (in the edit
// colours), and the cursor's place and shape.
struct WaitingCase {
  const char* name;
  const char* text;
  Setup setup;
  const char* keys;
  const char* want_places;
  int want_place;
  bool want_insert;
};

void PrintTo(const WaitingCase& c, std::ostream* out) {
  *out << c.name;
}

void StyleZero(EditParams& e) {
  e.FieldStyle = 0;
}

const WaitingCase kWaitingCases[] = {
    {"StyleOneShowsBlanks", "Hi", nullptr, "", "Hi        ", 1, false},
    {"StyleZeroShowsUnderscores", "", StyleZero, "", "__________", 1, false},
    {"StyleTwoShowsBlanks", "Hi", [](EditParams& e) { e.FieldStyle = 2; }, "", "Hi        ", 1,
     false},
    {"TrimmedTextShown", "  Hi  ", StyleZero, "", "Hi________", 1, false},
    {"CentredTextShown", "Hi", [](EditParams& e) { e.Justify = 4; }, "", "    Hi    ", 1, false},
    {"TypingAdvancesTheCursor", "Hi", StyleZero, "abc", "abc_______", 4, false},
    {"InsShowsTheInsertShape", "Hello", nullptr, "{Ins}", "Hello     ", 1, true},
    {"InsertWritesTheRest", "Hello", StyleZero, "{Ins}x", "xHello____", 2, true},
    {"BackspaceRedrawsTheRest", "Hello", StyleZero, "{Right}{Right}{Bksp}", "Hllo______", 2, false},
    {"DelRedrawsTheRest", "Hello", StyleZero, "{Del}", "ello______", 1, false},
    {"CtrlEndRedrawsTheField", "Hello", StyleZero, "{Right}{Right}{CtrlEnd}", "He________", 3,
     false},
    {"EndSwitchesInsertOff", "Hello", nullptr, "{Ins}{End}", "Hello     ", 6, false},
    {"EndOnAnEmptyTextKeepsInsert", "", nullptr, "{Ins}{End}", "          ", 1, true},
    {"ErasingCtrlEndSwitchesInsertOff", "Hello", nullptr, "{Right}{Ins}{CtrlEnd}", "H         ", 2,
     false},
    {"BackspaceKeepsTheInsertShape", "Hello", nullptr, "{Right}{Ins}{Bksp}", "ello      ", 1, true},
    {"RefusedKeyKeepsTheInsertShape", "Hello", nullptr, "{Ins}{Left}", "Hello     ", 1, true},
    {"EndOnAFullFieldStandsAfterIt", "HelloWorld", nullptr, "{End}", "HelloWorld", 11, false},
};

class FieldEditorWaiting : public ::testing::TestWithParam<WaitingCase> {};

TEST_P(FieldEditorWaiting, ShowsFieldAndCursor) {
  const WaitingCase& c = GetParam();
  EditorHarness harness;
  harness.params.FieldText = c.text;
  if (c.setup != nullptr) c.setup(harness.params);
  ASSERT_FALSE(harness.Run(c.keys)) << "the edit ended";
  const EditParams& p = harness.params;
  EXPECT_EQ(harness.FieldPlaces(), c.want_places);
  EXPECT_TRUE(harness.ColoursAre(p.Row, p.Column, p.Column + p.Width - 1, p.EditFg, p.EditBg));
  EXPECT_EQ(harness.Screen().CursorRow(), p.Row);
  EXPECT_EQ(harness.Screen().CursorColumn(), p.Column + c.want_place - 1);
  const int top = c.want_insert ? p.CursorTopInsert : p.CursorTopOverwrite;
  EXPECT_EQ(harness.Screen().Shape(), (CursorShape{true, top, p.CursorBottom}));
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldEditorWaiting, ::testing::ValuesIn(kWaitingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FieldEditorDrawing, StyleOneMarkersStandBesideTheFieldAndGoAtTheEnd) {
  EditorHarness harness;
  harness.params.FieldText = "Hi";
  harness.params.Width = 5;
  ASSERT_FALSE(harness.Run(""));
  EXPECT_EQ(harness.FieldWindow(), "\xDDHi   \xDE");
  EXPECT_TRUE(harness.ColoursAre(5, 19, 25, 1, 7));
  EXPECT_TRUE(harness.IsPattern(5, 18));
  EXPECT_TRUE(harness.IsPattern(5, 26));

  ASSERT_TRUE(harness.Run("{Enter}"));
  EXPECT_EQ(harness.FieldWindow(), " Hi    ");
  EXPECT_TRUE(harness.ColoursAre(5, 19, 25, 15, 0));
  EXPECT_TRUE(harness.IsPattern(5, 18));
  EXPECT_TRUE(harness.IsPattern(5, 26));
}

TEST(FieldEditorDrawing, FinalDisplayBlanksTheUnderscoresAndLeavesTheDoneColour) {
  EditorHarness harness;
  harness.params.FieldStyle = 0;
  ASSERT_TRUE(harness.Run("ab{Enter}"));
  EXPECT_EQ(harness.FieldPlaces(), "ab        ");
  EXPECT_TRUE(harness.ColoursAre(5, 20, 29, 15, 0));
  EXPECT_TRUE(harness.IsPattern(5, 19));
  EXPECT_TRUE(harness.IsPattern(5, 30));
  EXPECT_EQ(harness.Screen().Foreground(), 15);
  EXPECT_EQ(harness.Screen().Background(), 0);
  EXPECT_FALSE(harness.Screen().Shape().visible);
}

TEST(FieldEditorDrawing, FinalDisplayShowsTheAlignedText) {
  EditorHarness harness;
  harness.params.FieldText = "Hi";
  harness.params.Justify = 5;
  ASSERT_TRUE(harness.Run("{Enter}"));
  EXPECT_EQ(harness.FieldPlaces(), "        Hi");
}

TEST(FieldEditorDrawing, OtherStylesDrawNothingAtTheStart) {
  EditorHarness harness;
  harness.params.FieldText = "Hi";
  harness.params.FieldStyle = 3;
  ASSERT_FALSE(harness.Run(""));
  for (int column = 19; column <= 30; ++column) EXPECT_TRUE(harness.IsPattern(5, column));
  ASSERT_TRUE(harness.Run("{Enter}"));
  EXPECT_EQ(harness.FieldPlaces(), "Hi        ");
  EXPECT_TRUE(harness.IsPattern(5, 19));
}

// A field that ends in column 80 without the automatic exit: the place after a full
// field has no column on the screen; the cursor waits on column 80.
TEST(FieldEditorDrawing, CursorAfterAFullFieldInColumnEightyStaysOnScreen) {
  for (const char* keys : {"HelloWorld", "HelloWorldx{Enter}"}) {
    EditorHarness harness;
    harness.params.FieldStyle = 0;
    harness.params.Column = 71;
    harness.params.AutoExit = 0;
    if (harness.Run(keys)) {
      EXPECT_EQ(harness.params.FieldText, "HelloWorld");
      EXPECT_EQ(harness.Tones(), "E");
    } else {
      EXPECT_EQ(harness.Screen().CursorColumn(), 80);
      EXPECT_TRUE(harness.Screen().Shape().visible);
    }
    EXPECT_EQ(harness.Cells(5, 71, 80), "HelloWorld");
  }
}

// A pending message is blanked by the first key, whatever the key does.
struct MessageCase {
  const char* name;
  int row;
  int column;
  const char* keys;
  int want_row;
  int want_column;
  const char* want_tones;
};

void PrintTo(const MessageCase& c, std::ostream* out) {
  *out << c.name;
}

const MessageCase kMessageCases[] = {
    {"RefusedKey", 12, 29, "{Left}", 12, 29, "E"},
    {"TypedKey", 12, 29, "x", 12, 29, ""},
    {"RowZeroGoesToTheTopLeft", 0, 29, "x", 1, 1, ""},
    {"ColumnZeroGoesToTheTopLeft", 12, 0, "x", 1, 1, ""},
};

class FieldEditorMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(FieldEditorMessage, FirstKeyBlanksIt) {
  const MessageCase& c = GetParam();
  EditorHarness harness;
  EditParams& p = harness.params;
  p.FieldText = "Hello";
  p.MessagePending = 2;
  p.MessageRow = static_cast<int16_t>(c.row);
  p.MessageColumn = static_cast<int16_t>(c.column);
  p.MessageText = " A9 is not a valid Unit!! ";
  p.MessageFg = 3;
  p.MessageBg = 4;
  ASSERT_FALSE(harness.Run(c.keys));
  EXPECT_EQ(p.MessagePending, 0);
  EXPECT_EQ(p.MessageRow, c.want_row);
  EXPECT_EQ(p.MessageColumn, c.want_column);
  const int last = c.want_column + static_cast<int>(p.MessageText.size()) - 1;
  EXPECT_EQ(harness.Cells(c.want_row, c.want_column, last), std::string(p.MessageText.size(), ' '));
  EXPECT_TRUE(harness.ColoursAre(c.want_row, c.want_column, last, 3, 4));
  EXPECT_TRUE(harness.IsPattern(c.want_row, last + 1));
  EXPECT_EQ(harness.Tones(), c.want_tones);
  // The edit colours are back for what the key writes.
  EXPECT_TRUE(harness.ColoursAre(5, 20, 29, 1, 7));
  EXPECT_EQ(harness.Screen().Shape().visible, true);
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldEditorMessage, ::testing::ValuesIn(kMessageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FieldEditorMessage, NoneWhenNotPending) {
  EditorHarness harness;
  harness.params.MessageText = "message";
  harness.params.MessageRow = 12;
  harness.params.MessageColumn = 29;
  ASSERT_TRUE(harness.Run("{Enter}"));
  for (int column = 29; column < 36; ++column) EXPECT_TRUE(harness.IsPattern(12, column));
}

TEST(FieldEditorTypeAhead, KeysWaitingAtTheStartAreDiscarded) {
  EditorHarness harness;
  EditParams& p = harness.params;
  p.Width = 1;
  p.AllowChars = "YN";
  p.UpperCase = 1;
  p.FieldText = "N";
  ASSERT_TRUE(harness.Run("y"));
  EXPECT_EQ(p.FieldText, "Y");
  // Typed while the first field was finishing, before the next one began.
  harness.backend.TypeAhead("n");
  harness.backend.TypeAhead(ExtendedKey(kScanDown));
  p.Row = 6;
  p.FieldText = "Y";
  ASSERT_TRUE(harness.Run("{Enter}"));
  EXPECT_EQ(p.FieldText, "Y");
  EXPECT_EQ(p.EndKey, "\r");
  EXPECT_EQ(harness.backend.KeysLeft(), 0u);
}

TEST(FieldEditorWrites, TextModeLeavesColumnWidthAndRejectCharsAlone) {
  EditorHarness harness;
  harness.params.FieldText = "ABCDEFGHIJKLMNOP";
  harness.params.RejectChars = "x";
  ASSERT_TRUE(harness.Run("{Enter}"));
  EXPECT_EQ(harness.params.Column, 20);
  EXPECT_EQ(harness.params.Width, 10);
  EXPECT_EQ(harness.params.RejectChars, "x");
}

}  // namespace
}  // namespace unitprof::testing
