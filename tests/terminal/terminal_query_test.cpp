// The start-up questions' answers sorted from the keys typed meanwhile, whichever way the
// bytes come (all at once, byte by byte, cut off by the deadline), and the emulators known
// to carry out REP by the name they give.
#include "frame/terminal/terminal_query.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/terminal/terminal_emulator.h"

namespace unitprof {
namespace {

struct AnswerCase {
  const char* name;
  bool utf8, version;  // the questions asked
  std::string input;   // what the terminal sent, as it came
  bool done;           // every answer asked for is in
  int cursor_column;
  bool named;
  std::string version_text;
  bool attributes;
  std::string typed;  // at the deadline
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
  *out << c.name;
}

const AnswerCase kAnswerCases[] = {
    {"AttributesOnly", false, true, "\x1B[?62c", true, 0, false, "", true, ""},
    {"NameThenAttributes", false, true, "\x1BP>|XTerm(388)\x1B\\\x1B[?64;1;2;6;22c", true, 0, true,
     "XTerm(388)", true, ""},
    {"NameWithBlanks", false, true, "\x1BP>|tmux 3.3a\x1B\\\x1B[?1;2c", true, 0, true, "tmux 3.3a",
     true, ""},
    {"NameWithoutAttributesWaits", false, true, "\x1BP>|foot(1.13.1)\x1B\\", false, 0, true,
     "foot(1.13.1)", false, ""},
    {"KeysAroundTheAnswers", false, true, "1\x1BP>|kitty(0.26)\x1B\\x\x1B[?62c2", true, 0, true,
     "kitty(0.26)", true, "1x2"},
    {"KeySequencesStayWhole", false, true, "\x1B[21~\x1BOA\x1B[?62c", true, 0, false, "", true,
     "\x1B[21~\x1BOA"},
    {"LoneEscBeforeTheAnswer", false, true, "\x1B\x1B[?62c", true, 0, false, "", true, "\x1B"},
    {"AltPIsTyped", false, true, "\x1BPx\x1B[?62c", true, 0, false, "", true, "\x1BPx"},
    {"Utf8Taken", true, false, "\x1B[5;2R", true, 2, false, "", false, ""},
    {"Utf8NotTaken", true, false, "\x1B[5;3R", true, 3, false, "", false, ""},
    {"Utf8AndVersion", true, true, "\x1B[1;2R\x1B[?6c", true, 2, false, "", true, ""},
    {"CursorReportAloneLeavesTheVersionOpen", true, true, "\x1B[1;2R", false, 2, false, "", false,
     ""},
    {"CursorReportNotAskedForIsAKey", false, true, "\x1B[1;2R\x1B[?62c", true, 0, false, "", true,
     "\x1B[1;2R"},
    // The deadline cuts off what has not come whole: a piece of an answer is dropped, a key
    // (or what may be one) is typed.
    {"NoAnswer", false, true, "", false, 0, false, "", false, ""},
    {"KeysOnly", false, true, "ab", false, 0, false, "", false, "ab"},
    {"CutOffAttributes", false, true, "\x1B[?6", false, 0, false, "", false, ""},
    {"CutOffName", false, true, "\x1BP>|XTe", false, 0, false, "", false, ""},
    {"LoneEscAtTheDeadline", false, true, "\x1B", false, 0, false, "", false, "\x1B"},
    {"AltPAtTheDeadline", false, true, "\x1BP", false, 0, false, "", false, "\x1BP"},
    {"CutOffKey", false, true, "\x1B[2", false, 0, false, "", false, "\x1B[2"},
};

class Answers : public ::testing::TestWithParam<AnswerCase> {};

void ExpectAnswers(const AnswerCase& c, const TerminalAnswers& answers) {
  EXPECT_EQ(answers.cursor_column, c.cursor_column);
  EXPECT_EQ(answers.named, c.named);
  EXPECT_EQ(answers.version, c.version_text);
  EXPECT_EQ(answers.attributes, c.attributes);
  EXPECT_EQ(answers.typed, c.typed);
}

TEST_P(Answers, AreSortedFromTypedKeysAllAtOnce) {
  const AnswerCase& c = GetParam();
  AnswerReader reader(TerminalQuestions{c.utf8, c.version});
  EXPECT_EQ(reader.Take(c.input), c.done);
  ExpectAnswers(c, reader.Finish());
}

TEST_P(Answers, AreSortedFromTypedKeysByteByByte) {
  const AnswerCase& c = GetParam();
  AnswerReader reader(TerminalQuestions{c.utf8, c.version});
  bool done = false;
  for (const char byte : c.input) done = reader.Take(std::string(1, byte));
  EXPECT_EQ(done, c.done);
  ExpectAnswers(c, reader.Finish());
}

INSTANTIATE_TEST_SUITE_P(Cases, Answers, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the emulators known to carry out REP, by their own XTVERSION answers; mosh, GNU
// screen, the Linux console and xterm.js give none, and others are not known here.
TEST(RepeatKnownFromName, OnlyForEmulatorsThatCarryItOut) {
  struct Case {
    const char* version;
    bool known;
  };
  const Case cases[] = {{"XTerm(388)", true},
                        {"tmux 3.3a", true},
                        {"kitty(0.26.5)", true},
                        {"foot(1.13.1)", true},
                        {"xterm.js(5.3.0)", false},
                        {"WezTerm 2024", false},
                        {"VTE(7600)", false},
                        {"tmux", false},
                        {"", false},
                        {"my XTerm(388)", false}};
  for (const Case& c : cases) EXPECT_EQ(RepeatKnownFromName(c.version), c.known) << c.version;
}

}  // namespace
}  // namespace unitprof
