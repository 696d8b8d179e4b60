// Code page 437's letters typed from the keyboard: taken by the review screen's fields, the
// caption set-up and the number entry (as capitals there); characters without a form, and
// the glyphs of control codes, refused with the error tone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/headless_backend.h"
#include "profiles/review_suite.h"

namespace unitprof {
namespace {

using namespace testing;

const std::vector<ToneRecord> kErrorTone = {{1100, 1}, {32767, 1}, {1000, 1}};

std::vector<ToneRecord> ErrorTones(int count) {
  std::vector<ToneRecord> tones;
  for (int i = 0; i < count; ++i) tones.insert(tones.end(), kErrorTone.begin(), kErrorTone.end());
  return tones;
}

std::string SavedField(const ReviewSuite& suite, int record, int field) {
  const std::string bytes = suite.Profiles();
  return WithoutTrailingBlanks(
      DecodeProfile(std::string_view(bytes).substr((record - 1) * 261, 261)).Field(field));
}

struct TypedCase {
  const char* name;
  std::string typed;  // UTF-8, into field 1 of A101 (empty)
  std::string stored;
  int refused;
};

TEST(TypedLetters, AFieldTakesCodePage437sLettersAndRefusesWhatItLacks) {
  const TypedCase cases[] = {
      {"letters and signs", "Müller & Söhne, £5 ½",
       "M\x81ller & S\x94hne, \x9C"
       "5 \xAB",
       0},
      {"lines and Greek", "╔═╗ αß µ°", "\xC9\xCD\xBB \xE0\xE1 \xE6\xF8", 0},
      // The euro sign, a CJK character and o slash are no characters of code page 437.
      {"no form", "a€b中cød", "abcd", 3},
      // The glyphs of Esc, Enter, Tab and code 1, and of 127: none of them acts as its key.
      {"glyphs of control codes", "x←♪○☺⌂y", "xy", 5},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewSuite suite;
    suite.backend.Script({"1", "A", "1", "0", "1", kEnterKey});
    suite.backend.ScriptTyped(c.typed);
    suite.backend.Script({kF10});
    suite.Run();
    EXPECT_EQ(SavedField(suite, 1, 1), c.stored);
    EXPECT_EQ(suite.backend.Tones(), ErrorTones(c.refused));
    // Shown back as typed, one cell each, in the field's place.
    const ScreenBuffer& before_f10 = suite.backend.waits[suite.backend.waits.size() - 2];
    EXPECT_EQ(TextAt(before_f10, 12, 26, static_cast<int>(c.stored.size()) + 1), c.stored + " ");
    EXPECT_EQ(before_f10.CursorColumn(), 26 + static_cast<int>(c.stored.size()));
  }
}

// Each counts one place of the field's width: thirty e acute fill field 1 and move on.
TEST(TypedLetters, EachLetterIsOnePlace) {
  ReviewSuite suite;
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += "é";
  suite.backend.Script({"1", "A", "1", "0", "1", kEnterKey});
  suite.backend.ScriptTyped(thirty);
  suite.backend.Script({kF10});
  suite.Run();
  EXPECT_EQ(SavedField(suite, 1, 1), std::string(30, '\x82'));
  EXPECT_EQ(EditedField(suite.backend.waits[suite.backend.waits.size() - 2]), 2);
}

TEST(TypedLetters, TheNumberEntryMakesTheCapitalsCodePage437Has) {
  struct EntryCase {
    std::string listed;  // code page 437
    std::string typed;   // UTF-8
  };
  const EntryCase cases[] = {
      {"CAF\x90", "café"},  // e acute: E acute
      {"M\x9A"
       "H1",
       "müh1"},  // u umlaut: U umlaut
      {"PE\xA5"
       "A",
       "peña"},  // n tilde: N tilde
      {"\xA0"
       "RBOL",
       "árbol"},  // a acute has no capital: as typed
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.typed);
    std::vector<SuiteUnit> units = {{"A101", "", "", "", "", "", ""},
                                    {c.listed, "", "", "", "", "", ""}};
    ReviewSuite suite(units);
    suite.backend.Script({"1"});
    suite.backend.ScriptTyped(c.typed);
    suite.backend.Script({kEnterKey});
    suite.Run();
    EXPECT_NE(suite.LastScreen().RowText(3).find("profile for Unit " + c.listed + " "),
              std::string::npos)
        << suite.LastScreen().TextDump();
    EXPECT_EQ(suite.backend.Tones(), ErrorTones(0));
  }
}

TEST(TypedLetters, TheCaptionSetUpTakesThemToo) {
  ReviewSuite suite;
  suite.backend.Script({"3", kCtrlEnd});
  suite.backend.ScriptTyped("Schlüssel€");
  suite.backend.Script({kF10});
  suite.Run();
  EXPECT_EQ(ReadFile(suite.DataFile("UPROF.DAT")).substr(0, 11), "Schl\x81ssel\r\n");
  EXPECT_EQ(suite.backend.Tones(), ErrorTones(1));
}

}  // namespace
}  // namespace unitprof
