// The field editor in amount mode: the given amount, typed amounts, the point rules, the
// editing keys' refusals, the final display and the stored hundredths.
#include <gtest/gtest.h>

#include "screen/field_editor.h"
#include "screen/field_editor_harness.h"

namespace unitprof::testing {
namespace {

using Setup = void (*)(EditParams&);

// One amount edit on a ten-place field (unless the setup says otherwise): the stored
// hundredths, the ending key, the tones and the field as finally shown.
struct AmountCase {
  const char* name;
  const char* text;
  Setup setup;
  const char* keys;
  const char* want_text;
  const char* want_end;
  const char* want_tones;
  const char* want_shown;
};

void PrintTo(const AmountCase& c, std::ostream* out) {
  *out << c.name;
}

void NoAutoExit(EditParams& e) {
  e.AutoExit = 0;
}

const AmountCase kAmountCases[] = {
    // Given amounts.
    {"GivenAmount", "1234", nullptr, "{Enter}", "1234", "{Enter}", "", "     12.34"},
    {"GivenSingleDigit", "5", nullptr, "{Enter}", "5", "{Enter}", "", "       .05"},
    {"GivenNegativeSingleDigit", "-5", nullptr, "{Enter}", "-5", "{Enter}", "", "      -.05"},
    {"GivenNegative", "-123", nullptr, "{Enter}", "-123", "{Enter}", "", "     -1.23"},
    {"GivenRound", "100", nullptr, "{Enter}", "100", "{Enter}", "", "      1.00"},
    {"GivenEmpty", "", nullptr, "{Enter}", "", "{Enter}", "", "      0.00"},
    {"GivenZero", "0", nullptr, "{Enter}", "", "{Enter}", "", "      0.00"},
    {"GivenNegativeZeroStartsEmpty", "-", nullptr, "{Enter}", "", "{Enter}", "", "      0.00"},
    {"GivenWithBlanks", "  1234 ", nullptr, "{Enter}", "1234", "{Enter}", "", "     12.34"},

    // Typed amounts.
    {"TypedWholeNumber", "", nullptr, "12{Enter}", "1200", "{Enter}", "", "     12.00"},
    {"SeventhDigitBringsThePoint", "", nullptr, "123456789", "123456789", "", "S", "1234567.89"},
    {"SecondDecimalEndsTheEdit", "", nullptr, "12.34", "1234", "", "", "     12.34"},
    {"LeadingZeroDropped", "", nullptr, "0.05", "5", "", "", "       .05"},
    {"OneDecimal", "", nullptr, ".5{Enter}", "50", "{Enter}", "", "       .50"},
    {"LoneMinus", "", nullptr, "-{Enter}", "-", "{Enter}", "", "      -.00"},
    {"NegativeZero", "", nullptr, "-0.00", "-", "", "", "     -0.00"},
    {"NegativeKeepsLeadingZeros", "", nullptr, "-007{Enter}", "-700", "{Enter}", "", "   -007.00"},
    {"NegativeFraction", "", nullptr, "-0.05", "-5", "", "", "     -0.05"},
    // Zero typed with a point is zero all the same: shown 0.00, stored as the empty text.
    {"ZeroWithPoint", "", nullptr, "0.00", "", "", "", "      0.00"},
    {"LonePoint", "", nullptr, ".{Enter}", "", "{Enter}", "", "      0.00"},
    {"WidthFour", "", [](EditParams& e) { e.Width = 4; }, "123", "123", "", "S", "1.23"},
    {"WidthFourMinusBringsThePoint", "", [](EditParams& e) { e.Width = 4; }, "-50", "-50", "", "S",
     "-.50"},

    // Refused characters.
    {"LetterRefused", "", nullptr, "a1{Enter}", "100", "{Enter}", "E", "      1.00"},
    // Code page 437's letters and signs, which text mode takes, are no part of an amount.
    {"Cp437LetterAndSignRefused", "", nullptr, "{#130}1{#156}{Enter}", "100", "{Enter}", "EE",
     "      1.00"},
    {"MinusOnlyOnThePlaceOne", "", nullptr, "1-{Enter}", "100", "{Enter}", "E", "      1.00"},
    {"SecondMinusRefused", "", nullptr, "--{Enter}", "-", "{Enter}", "E", "      -.00"},
    {"SecondPointRefused", "", nullptr, "1..{Enter}", "100", "{Enter}", "E", "      1.00"},
    {"MinusOverwritesThePlaceOne", "1234", nullptr, "{Left}{Left}{Left}{Left}{Left}-{Enter}",
     "-234", "{Enter}", "", "     -2.34"},
    {"AllowAndRejectCharsPlayNoPart", "",
     [](EditParams& e) {
       e.AllowChars = "YN";
       e.RejectChars = "1";
     },
     "12{Enter}", "1200", "{Enter}", "", "     12.00"},

    // The point rules.
    {"StepOverThePointThenOverwrite", "1234567", nullptr, "{Left}{Left}{Left}9{Enter}", "1234597",
     "{Enter}", "E", "  12345.97"},
    {"StepOverThePointUsesTheKey", "12345678", nullptr, "{Left}{Left}{Left}9{Enter}", "12345678",
     "{Enter}", "E", " 123456.78"},
    // A minus typed on a point at place 1 (W = 5) steps over it and is used up; it never
    // lands after the point.
    {"MinusOnAnEarlyPointIsUsedUp", "21", [](EditParams& e) { e.Width = 5; },
     "{Left}{Left}{Left}-{Enter}", "21", "{Enter}", "E", "  .21"},
    {"DigitOnAnEarlyPointStepsOverIt", "21", [](EditParams& e) { e.Width = 5; },
     "{Left}{Left}{Left}7{Enter}", "71", "{Enter}", "E", "  .71"},
    {"StepOverALatePointMeetsTheFullField", "123456789", nullptr, "{Left}{Left}{Left}9",
     "123456789", "", "E", "1234567.89"},
    {"LastIntegerDigitJumpsThePoint", "123456789", NoAutoExit, "{Left}{Left}{Left}{Left}0{Enter}",
     "123456089", "{Enter}", "", "1234560.89"},
    {"PointAndDigitAfterAFullIntegerPart", "", nullptr, "12345678{Left}{Bksp}5{Enter}", "123456750",
     "{Enter}", "SS", "1234567.50"},
    {"PointOverwritesTheThirdLast", "", nullptr, "1234{Left}{Left}{Left}.{Enter}", "134", "{Enter}",
     "", "      1.34"},
    {"PointTooFarLeftRefused", "", nullptr, "1234{Left}{Left}{Left}{Left}.{Enter}", "123400",
     "{Enter}", "E", "   1234.00"},

    // Insert mode.
    {"InsertBeforeThePoint", "12345", nullptr, "{Left}{Left}{Left}{Ins}9{Enter}", "123945",
     "{Enter}", "", "   1239.45"},
    {"InsertThePointBeforeTheLastTwo", "", nullptr, "123{Left}{Left}{Ins}.{Enter}", "123",
     "{Enter}", "", "      1.23"},
    {"InsertThePointTooFarLeftRefused", "", nullptr, "123{Left}{Left}{Left}{Ins}.{Enter}", "12300",
     "{Enter}", "E", "    123.00"},
    {"FullIntegerPartInInsertOnlyAddsThePoint", "", nullptr, "123456{Left}{Ins}98{Enter}",
     "123459600", "{Enter}", "S", "1234596.00"},
    {"InsertAfterTwoDecimalsRefused", "", nullptr, "1234{Left}{Left}{Ins}.5{Enter}", "1234",
     "{Enter}", "E", "     12.34"},
    {"InsertWithAFullIntegerPartRefused", "", nullptr, "123456.7{Left}{Left}{Ins}91{Enter}",
     "123456970", "{Enter}", "E", "1234569.70"},
    {"InsertOnTheMinusRefused", "-5", nullptr, "{Left}{Left}{Left}{Left}{Ins}1{Enter}", "-5",
     "{Enter}", "E", "      -.05"},

    // The editing keys' own rules.
    {"BackspaceAfterALatePointTakesTheDecimals", "", nullptr, "12345678{Left}{Bksp}{Enter}",
     "123456700", "{Enter}", "S", "1234567.00"},
    {"BackspaceAfterAnEarlyPointJoins", "1234", nullptr, "{Left}{Left}{Bksp}{Enter}", "123400",
     "{Enter}", "", "   1234.00"},
    {"DelOnAnEarlyPoint", "12345", nullptr, "{Left}{Left}{Left}{Del}{Enter}", "1234500", "{Enter}",
     "", "  12345.00"},
    {"DelOnAPointAtWidthLessTwoRefused", "123456789", NoAutoExit, "{Left}{Left}{Left}{Del}{Enter}",
     "123456789", "{Enter}", "E", "1234567.89"},
    {"DelOnAPointAtWidthLessThreeBeforeTwoDecimalsRefused", "12345678", NoAutoExit,
     "{Left}{Left}{Left}{Del}{Enter}", "12345678", "{Enter}", "E", " 123456.78"},
    {"DelOnAPointAtWidthLessThreeBeforeOneDecimal", "", nullptr, "123456.7{Left}{Left}{Del}{Enter}",
     "123456700", "{Enter}", "", "1234567.00"},
    {"InsAfterThePointRefused", "12345", nullptr, "{Left}{Ins}9", "12349", "", "E", "    123.49"},
    {"InsOnAFullFieldRefused", "123456789", NoAutoExit, "{Left}{Left}{Left}{Left}{Ins}0{Enter}",
     "123456089", "{Enter}", "E", "1234560.89"},
    {"InsWithAFullIntegerPartRefused", "", nullptr, "12345678{Left}{Left}{Left}{Ins}0{Enter}",
     "123456080", "{Enter}", "SE", "1234560.80"},

    // A given amount has the cursor where the automatic exit is met: the first key that
    // goes on with the test ends the edit.
    {"FirstKeyDigit", "1234", nullptr, "5", "1234", "", "E", "     12.34"},
    {"FirstKeyIns", "1234", nullptr, "{Ins}", "1234", "{Ins}", "E", "     12.34"},
    {"FirstKeyRight", "1234", nullptr, "{Right}", "1234", "{Right}", "E", "     12.34"},
    {"FirstKeyDel", "1234", nullptr, "{Del}", "1234", "{Del}", "E", "     12.34"},
    {"FirstKeyBackspaceGoesOn", "1234", nullptr, "{Bksp}{Enter}", "1230", "{Enter}", "",
     "     12.30"},
    {"FirstKeyLeftGoesOn", "1234", nullptr, "{Left}{Enter}", "1234", "{Enter}", "", "     12.34"},
    {"FirstKeyEndGoesOn", "1234", nullptr, "{End}{Enter}", "1234", "{Enter}", "", "     12.34"},
    {"WithoutAutoExitTheFullFieldGoesOn", "", NoAutoExit, "1234567890{Enter}", "123456789",
     "{Enter}", "SE", "1234567.89"},
};

class FieldEditorAmount : public ::testing::TestWithParam<AmountCase> {};

TEST_P(FieldEditorAmount, StoresShowsAndSounds) {
  const AmountCase& c = GetParam();
  EditorHarness harness;
  harness.params.InputMode = 1;
  harness.params.FieldText = c.text;
  if (c.setup != nullptr) c.setup(harness.params);
  ASSERT_TRUE(harness.Run(c.keys)) << "still waiting for a key";
  const EditParams& p = harness.params;
  EXPECT_EQ(p.FieldText, c.want_text);
  EXPECT_EQ(p.EndKey, EndKeyOf(c.want_end));
  EXPECT_EQ(harness.Tones(), c.want_tones);
  EXPECT_EQ(harness.FieldPlaces(), c.want_shown);
  EXPECT_TRUE(harness.ColoursAre(p.Row, p.Column - 1, p.Column + p.Width, p.DoneFg, p.DoneBg));
  EXPECT_EQ(harness.backend.KeysLeft(), 0u) << "ended before the last key";
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldEditorAmount, ::testing::ValuesIn(kAmountCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The amount while the edit waits for a key (free places drawn as underscores).
struct AmountWaitingCase {
  const char* name;
  const char* text;
  const char* keys;
  const char* want_places;
  int want_place;
  bool want_insert;
  const char* want_tones;
};

void PrintTo(const AmountWaitingCase& c, std::ostream* out) {
  *out << c.name;
}

const AmountWaitingCase kAmountWaitingCases[] = {
    {"GivenAmountAfterTheDecimals", "1234", "", "12.34_____", 6, false, ""},
    {"GivenSingleDigit", "5", "", ".05_______", 4, false, ""},
    {"GivenNegativeSingleDigit", "-5", "", "-.05______", 5, false, ""},
    {"GivenNegative", "-123", "", "-1.23_____", 6, false, ""},
    {"GivenRound", "100", "", "1.00______", 5, false, ""},
    {"GivenZero", "0", "", "__________", 1, false, ""},
    {"GivenEmpty", "", "", "__________", 1, false, ""},
    {"PointComesByItself", "", "1234567", "1234567.__", 9, false, "S"},
    {"InsLeftOfThePoint", "1234", "{Left}{Left}{Left}{Ins}", "12.34_____", 3, true, ""},
    {"InsRightOfThePointStaysOff", "12345", "{Left}{Ins}", "123.45____", 6, false, "E"},
    {"InsertRedraws", "1234", "{Left}{Left}{Left}{Ins}5", "125.34____", 4, true, ""},
    {"BackspaceAfterALatePointRedraws", "", "12345678{Left}{Bksp}", "1234567___", 8, false, "S"},
    {"FullIntegerPartInInsert", "", "123456{Left}{Ins}98", "1234596.__", 9, false, "S"},
};

class FieldEditorAmountWaiting : public ::testing::TestWithParam<AmountWaitingCase> {};

TEST_P(FieldEditorAmountWaiting, ShowsAmountAndCursor) {
  const AmountWaitingCase& c = GetParam();
  EditorHarness harness;
  EditParams& p = harness.params;
  p.InputMode = 1;
  p.FieldStyle = 0;
  p.FieldText = c.text;
  ASSERT_FALSE(harness.Run(c.keys)) << "the edit ended";
  EXPECT_EQ(harness.FieldPlaces(), c.want_places);
  EXPECT_TRUE(harness.ColoursAre(p.Row, p.Column, p.Column + p.Width - 1, p.EditFg, p.EditBg));
  EXPECT_EQ(harness.Screen().CursorColumn(), p.Column + c.want_place - 1);
  const int top = c.want_insert ? p.CursorTopInsert : p.CursorTopOverwrite;
  EXPECT_EQ(harness.Screen().Shape(), (CursorShape{true, top, p.CursorBottom}));
  EXPECT_EQ(harness.Tones(), c.want_tones);
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldEditorAmountWaiting, ::testing::ValuesIn(kAmountWaitingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A given amount too long for the field widens it, and moves it left when it would reach
// past column 78.
TEST(FieldEditorAmountEntry, WidensAndMovesTheField) {
  struct Widening {
    const char* text;
    int column;
    int want_width;
    int want_column;
    const char* want_shown;
  };
  const Widening kCases[] = {
      {"123456789012", 70, 13, 66, "1234567890.12"}, {"12345678901", 20, 12, 20, "123456789.01"},
      {"1234567890", 67, 11, 67, "12345678.90"},     {"1234567890", 69, 11, 68, "12345678.90"},
      {"123456789", 70, 10, 70, "1234567.89"},       {"-123456789", 20, 11, 20, "-1234567.89"},
  };
  for (const Widening& c : kCases) {
    SCOPED_TRACE(c.text);
    EditorHarness harness;
    EditParams& p = harness.params;
    p.InputMode = 1;
    p.FieldText = c.text;
    p.Column = static_cast<int16_t>(c.column);
    ASSERT_FALSE(harness.Run(""));
    EXPECT_EQ(p.Width, c.want_width);
    EXPECT_EQ(p.Column, c.want_column);
    const std::string shown = c.want_shown;
    EXPECT_EQ(harness.FieldWindow(), "\xDD" + shown + "\xDE");
    EXPECT_EQ(harness.Screen().CursorColumn(), p.Column + p.Width);

    EditorHarness ended;
    ended.params = p;
    ended.params.FieldText = c.text;
    ASSERT_TRUE(ended.Run("{Enter}"));
    EXPECT_EQ(ended.params.FieldText, c.text);
    EXPECT_EQ(ended.FieldPlaces(), std::string(ended.params.Width - shown.size(), ' ') + shown);
  }
}

TEST(FieldEditorAmountEntry, ClearsRejectChars) {
  EditorHarness harness;
  harness.params.InputMode = 1;
  harness.params.RejectChars = "123";
  ASSERT_TRUE(harness.Run("1{Enter}"));
  EXPECT_EQ(harness.params.RejectChars, "");
  EXPECT_EQ(harness.params.FieldText, "100");
}

// Justify is never applied at the start of an amount edit, and at its end it comes before
// the amount is formatted, so no value of it shows.
TEST(FieldEditorAmountEntry, JustifyShowsNowhere) {
  for (int justify = -1; justify <= 7; ++justify) {
    SCOPED_TRACE(justify);
    EditorHarness waiting;
    waiting.params.InputMode = 1;
    waiting.params.FieldStyle = 0;
    waiting.params.Justify = static_cast<int16_t>(justify);
    waiting.params.FieldText = "1234";
    ASSERT_FALSE(waiting.Run(""));
    EXPECT_EQ(waiting.FieldPlaces(), "12.34_____");
    EXPECT_EQ(waiting.Screen().CursorColumn(), 25);

    EditorHarness ended;
    ended.params.InputMode = 1;
    ended.params.Justify = static_cast<int16_t>(justify);
    ASSERT_TRUE(ended.Run("12{Enter}"));
    EXPECT_EQ(ended.params.FieldText, "1200");
    EXPECT_EQ(ended.FieldPlaces(), "     12.00");
  }
}

TEST(FieldEditorAmountEntry, MarkersGoAtTheEnd) {
  EditorHarness harness;
  harness.params.InputMode = 1;
  harness.params.FieldText = "5";
  ASSERT_TRUE(harness.Run("{Enter}"));
  EXPECT_EQ(harness.FieldWindow(), "        .05 ");
  EXPECT_TRUE(harness.IsPattern(5, 18));
  EXPECT_TRUE(harness.IsPattern(5, 31));
  EXPECT_FALSE(harness.Screen().Shape().visible);
}

}  // namespace
}  // namespace unitprof::testing
