// The office's own letters typed into the real binary in a tmux pane, in a UTF-8 locale and in
// a Latin-1 one (on a Latin-1 terminal: luit between the program and tmux): stored as code
// page 437 bytes, shown back the same, exported as the same UTF-8; characters that code page
// 437 lacks ring the error tone and change nothing; e acute in the number entry finds the unit
// listed with E acute.
#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "profiles/profile_record.h"
#include "small_suite.h"
#include "tmux_session.h"

namespace unitprof {
namespace {

using testing::SmallSuiteContext;
using testing::SuiteFolder;
using testing::TmuxOptions;
using testing::TmuxSession;

const std::string kTyped = "Müller & Söhne, £5 ½";
const std::string kStored =
    "M\x81ller & S\x94hne, \x9C"
    "5 \xAB";

struct LocaleCase {
  const char* lang;
  std::vector<std::string> wrapper;  // what runs the program: a Latin-1 terminal, or nothing
  std::string refused;               // characters the locale has and code page 437 lacks
  bool utf8_screen;                  // the field's markers show as themselves
};

void PrintTo(const LocaleCase& c, std::ostream* out) {
  *out << c.lang;
}

bool LocaleInstalled(const char* name) {
  const locale_t locale = newlocale(LC_CTYPE_MASK, name, nullptr);
  if (locale == nullptr) return false;
  freelocale(locale);
  return true;
}

long Bells(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string sent{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return std::count(sent.begin(), sent.end(), '\a');
}

class TypedLettersIn : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(TypedLettersIn, AreStoredShownAndExportedAsTypedAndTheOthersRingTheErrorTone) {
  const LocaleCase& c = GetParam();
  ASSERT_TRUE(LocaleInstalled(c.lang)) << c.lang << " is not installed (./test generates it)";
  SuiteFolder suite;
  ASSERT_FALSE(suite.path().empty());
  testing::WriteSmallSuite(suite, {"A1", "CAFÉ"});
  suite.Write("SUITE.CTX", SmallSuiteContext({"A1", "CAFÉ"}, suite.path() + "/"));

  TmuxOptions options;
  options.lang = c.lang;
  options.directory = suite.path();
  options.env = {{"SUITE_CONTEXT", suite.File("SUITE.CTX")}, {"SUITE_SOUND", "bell"}};
  std::vector<std::string> command = c.wrapper;
  command.push_back(UNITPROF_BINARY);
  TmuxSession tmux(command, options);
  ASSERT_TRUE(tmux.ok());
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();
  const std::string output = suite.File("output");
  tmux.RecordOutput(output);

  // e acute typed in the number entry is the capital of the unit's identifier.
  tmux.SendKeys({"1"});
  ASSERT_TRUE(tmux.WaitForCursor(10)) << tmux.Screen();
  tmux.SendText("café");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("Review or change the profile for Flat CAFÉ")) << tmux.Screen();

  ASSERT_TRUE(tmux.WaitForCursor(12)) << tmux.Screen();
  tmux.SendText(kTyped);
  ASSERT_TRUE(tmux.WaitForText(kTyped)) << tmux.Screen();
  const long bells_before = Bells(output);
  tmux.SendText(c.refused);
  tmux.SendText("!");
  ASSERT_TRUE(tmux.WaitForText(kTyped + "!")) << tmux.Screen();
  // The error tone is two rings of the bell (1100 Hz, a pause, 1000 Hz) for each.
  const long refused = static_cast<long>(std::count_if(
      c.refused.begin(), c.refused.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
  EXPECT_TRUE(tmux.WaitUntil([&](const std::string&) {
    return Bells(output) - bells_before == 2 * refused;
  })) << Bells(output) - bells_before;
  tmux.SendKeys({"F10"});
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();

  const std::string records = suite.Read("DATA/UNITDS.DAT");
  ASSERT_EQ(records.size(), 2u * kProfileRecordLength);
  EXPECT_EQ(WithoutTrailingBlanks(DecodeProfile(records.substr(kProfileRecordLength)).Field(1)),
            kStored + "!");

  // Shown back as it was typed.
  tmux.SendKeys({"1"});
  ASSERT_TRUE(tmux.WaitForCursor(10)) << tmux.Screen();
  tmux.SendText("café");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForCursor(12)) << tmux.Screen();
  EXPECT_NE(tmux.Row(12).find(kTyped + "!"), std::string::npos) << tmux.Row(12);
  // On the Latin-1 terminal the program draws in Latin-1, which has no half blocks.
  EXPECT_EQ(tmux.Row(12).find("▌") != std::string::npos, c.utf8_screen) << tmux.Row(12);
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitForText("Return to the Main Menu")) << tmux.Screen();

  // Exported as the same UTF-8.
  std::string csv, error_text;
  EXPECT_EQ(testing::RunProgram({UNITPROF_EXPORT, "--context", suite.File("SUITE.CTX")}, &csv,
                                &error_text),
            0)
      << error_text;
  EXPECT_NE(csv.find("CAFÉ,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(kTyped + "!"), std::string::npos) << csv;
}

INSTANTIATE_TEST_SUITE_P(Locales, TypedLettersIn,
                         ::testing::Values(LocaleCase{"C.UTF-8", {}, "€中ø", true},
                                           LocaleCase{"en_US.UTF-8", {}, "€", true},
                                           LocaleCase{
                                               "en_US.ISO-8859-1",
                                               {LUIT_PROGRAM, "-encoding", "ISO-8859-1", "--"},
                                               "ø©",
                                               false}),
                         [](const auto& info) {
                           std::string name;
                           for (const char* p = info.param.lang; *p != '\0'; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

}  // namespace
}  // namespace unitprof
