// The context file: values taken exactly, escapes, code page 437, and every kind of bad input.
#include "frame/suite_context.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "support/test_program.h"

namespace unitprof {
namespace {

using testing::TempDir;
using testing::WriteFile;

// A complete context, one line per entry; line numbers in messages are 1-based indices here.
std::vector<std::string> ValidLines() {
  return {
      "# A suite context for the tests",
      "AsOfDate=04-01-1996",
      "TitleLine1=Harbourside Gardens Estate",
      "TitleLine2=Residential Lettings",
      "",
      "OccupantNoun=Tenant",
      "UnitNoun=Unit",
      "TermNoun=Lease",
      "DataPath=DATA/",
      "EnterKeyName=Enter",
      "ColorAccentBack=2",
      "ColorFrame=3",
      "ColorHeading=10",
      "ColorLabel=11",
      "ColorText=15",
      "ColorTitle=1",
      "ColorNotice=12",
      "ColorItem=14",
      "ColorErrorBack=4",
      "CursorTopOverwrite=6",
      "CursorBottom=7",
      "CursorTopInsert=3",
      "OccupantFile=TENANTS.DAT",
      "OccupantLayout=15,6,30,30,30,4,10,8",
      "TermFile=LEASES.DAT",
      "TermLayout=8,3,3,8",
      "TermStartField=2",
      "TermEndField=3",
      "UnitCount=3",
      "UnitNumbers.1=A101",
      "UnitNumbers.2=A102",
      "UnitNumbers.3=SHOP1",
      "LedgerPath=LEDGER/",
  };
}

// Ends each line with a newline, the last one too, so that entry i of the vector is line i + 1 of
// the file.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// The 1-based line of `key` in `lines`.
int LineOf(const std::vector<std::string>& lines, const std::string& key) {
  for (size_t i = 0; i < lines.size(); ++i) {
    // The "=" is part of the match, so a key that is only the start of a longer one does not
    // count: "UnitNumbers.1" does not find "UnitNumbers.10=". The first match wins, which matters
    // once a test has added a key twice.
    if (lines[i].starts_with(key + "=")) return static_cast<int>(i + 1);
  }
  // Line numbers start at 1, so 0 means not found. Callers index the vector with the result minus
  // 1, so they must ask for a key that the lines hold.
  ADD_FAILURE() << key << " is not in the lines";
  return 0;
}

// What one call of LoadSuiteContext gave back. The flag starts out false, so a result that was
// never filled in does not pass for a success.
struct Loaded {
  bool ok = false;
  std::string error;
  SuiteContext context;
};

// GoogleTest builds a new fixture object for each test, so every test writes its context into its
// own temporary folder and sees nothing of the others.
class SuiteContextFile : public ::testing::Test {
 protected:
  Loaded Load(const std::string& text) {
    // Each call writes the file again at the same path, so a test can load several texts in turn
    // and compare their messages, which start with that path.
    WriteFile(path_, text);
    Loaded loaded;
    loaded.ok = LoadSuiteContext(path_, loaded.context, loaded.error);
    return loaded;
  }
  // Loads the valid context with the line of `key` replaced by `line`.
  Loaded LoadWith(const std::string& key, const std::string& line) {
    auto lines = ValidLines();
    // The line is swapped in place, so the number of lines stays the same and LineOf on a fresh
    // ValidLines() still gives the line that a message must name.
    lines[LineOf(lines, key) - 1] = line;
    return Load(Joined(lines));
  }
  // The value of TitleLine1 as read from `raw`.
  std::string TitleFrom(const std::string& raw) {
    const Loaded loaded = LoadWith("TitleLine1", "TitleLine1=" + raw);
    // This has to be an EXPECT, since the ASSERT macros return without a value and cannot stand in
    // a function that returns a string. After a refused load the test has already failed, whatever
    // string comes back.
    EXPECT_TRUE(loaded.ok) << loaded.error;
    return loaded.context.TitleLine1;
  }

  // Must stay above path_: members are initialised in the order they are declared, and the
  // initialiser of path_ calls dir_.
  TempDir dir_;
  std::string path_ = dir_.File("SUITE.CTX");
};

TEST_F(SuiteContextFile, ReadsEveryValue) {
  const Loaded loaded = Load(Joined(ValidLines()));
  ASSERT_TRUE(loaded.ok) << loaded.error;
  const SuiteContext& c = loaded.context;
  EXPECT_EQ(c.AsOfDate, "04-01-1996");
  EXPECT_EQ(c.TitleLine1, "Harbourside Gardens Estate");
  EXPECT_EQ(c.TitleLine2, "Residential Lettings");
  EXPECT_EQ(c.OccupantNoun, "Tenant");
  EXPECT_EQ(c.UnitNoun, "Unit");
  EXPECT_EQ(c.TermNoun, "Lease");
  EXPECT_EQ(c.DataPath, "DATA/");
  EXPECT_EQ(c.EnterKeyName, "Enter");
  // Gathered into one vector so that a single comparison covers the nine colours and a failure
  // prints them side by side. The order is that of the lines in ValidLines().
  const std::vector<int> colours = {c.ColorAccentBack, c.ColorFrame, c.ColorHeading,
                                    c.ColorLabel,      c.ColorText,  c.ColorTitle,
                                    c.ColorNotice,     c.ColorItem,  c.ColorErrorBack};
  EXPECT_EQ(colours, (std::vector<int>{2, 3, 10, 11, 15, 1, 12, 14, 4}));
  EXPECT_EQ(c.CursorTopOverwrite, 6);
  EXPECT_EQ(c.CursorBottom, 7);
  EXPECT_EQ(c.CursorTopInsert, 3);
  EXPECT_EQ(c.OccupantFile, "TENANTS.DAT");
  // Layouts come back as plain lists counted from 0, while the field numbers below count from 1:
  // TermStartField 2 means TermLayout[1], which is 3 wide.
  EXPECT_EQ(c.OccupantLayout, (std::vector<int>{15, 6, 30, 30, 30, 4, 10, 8}));
  EXPECT_EQ(c.TermFile, "LEASES.DAT");
  EXPECT_EQ(c.TermLayout, (std::vector<int>{8, 3, 3, 8}));
  EXPECT_EQ(c.TermStartField, 2);
  EXPECT_EQ(c.TermEndField, 3);
  EXPECT_EQ(c.UnitCount, 3);
  EXPECT_EQ(c.UnitNumbers[1], "A101");
  EXPECT_EQ(c.UnitNumbers[3], "SHOP1");
  // Units are numbered from 1, so entry 0 is there but stays empty, and UnitNumbers.900 goes to
  // index 900 without any shift.
  EXPECT_EQ(c.UnitNumbers[0], "");
  EXPECT_EQ(c.UnitNumbers[4], "");  // an entry not given is empty
  EXPECT_EQ(c.UnitNumbers[900], "");
  // The layout has 8 widths, and with the unused entry in front that makes 9.
  EXPECT_EQ(c.OccupantFields.size(), 9u);  // entry i is field i; entry 0 unused
  // Loading leaves these two empty: the file says which fields hold the dates, not the dates
  // themselves.
  EXPECT_EQ(c.TermStart, "");
  EXPECT_EQ(c.TermEnd, "");
}

TEST_F(SuiteContextFile, TakesTheValueExactlyAfterTheFirstEquals) {
  // Only the first "=" splits the line, so "a=b==c" keeps the rest of its equals signs. A "#"
  // starts a comment only at the beginning of a line, and here the line begins with the key. An
  // empty value is accepted for a text key, while the number keys refuse it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  Harbour  View  ", "  Harbour  View  "},  // blanks at both ends are kept
      {"", ""},
      {"a=b==c", "a=b==c"},
      {"#not a comment", "#not a comment"},
      {"\t", "\t"},
  };
  for (const auto& [raw, expected] : cases) EXPECT_EQ(TitleFrom(raw), expected) << raw;
}

TEST_F(SuiteContextFile, DecodesEscapesAndConvertsToCodePage437) {
  // Each backslash is doubled for C++, so "\\x41" is the four characters \x41 in the file. The
  // pair with \x00 gives its length of 3 explicitly, because a string built from a plain literal
  // would stop at the zero byte. In the pair that expects "\x82\x82" the first byte comes from
  // converting é, which is 82 in code page 437, and the second straight from the escape, so the
  // conversion must not touch bytes that came from escapes.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\\x41\\x62", "Ab"},
      {"\\\\", "\\"},
      {"C:\\\\DATA\\\\", "C:\\DATA\\"},
      {"\\xff\\xFE\\x00", std::string("\xFF\xFE\0", 3)},
      {"\\\\x41", "\\x41"},  // an escaped backslash does not start an escape
      {"Caf\xC3\xA9", "Caf\x82"},
      {"\xC2\xBD \xE2\x96\x91 \xE2\x95\x90", "\xAB \xB0 \xCD"},  // ½ ░ ═
      {"\xC3\xA9\\x82", "\x82\x82"},         // an escape gives the byte itself, not converted
      {"\xCE\xA3\xE2\x88\x9A", "\xE4\xFB"},  // Σ √
  };
  for (const auto& [raw, expected] : cases) EXPECT_EQ(TitleFrom(raw), expected) << raw;
}

TEST_F(SuiteContextFile, SkipsCommentsEmptyLinesAndCarriageReturns) {
  auto lines = ValidLines();
  // Both lines go in at the same place, directly before TitleLine2, so the file then has the empty
  // line, the comment and the real setting in that order. A comment taken for a setting would show
  // up as a wrong TitleLine2 or as a key given twice.
  lines.insert(lines.begin() + 3, "#TitleLine2=not this one");
  lines.insert(lines.begin() + 3, "");
  std::string text;
  // Built here and not with Joined because each line needs a carriage return before its newline.
  // If the return stayed in the value, the two titles below would end in \r and no longer match.
  for (const auto& line : lines) text += line + "\r\n";
  const Loaded loaded = Load(text);
  ASSERT_TRUE(loaded.ok) << loaded.error;
  EXPECT_EQ(loaded.context.TitleLine2, "Residential Lettings");
  EXPECT_EQ(loaded.context.TitleLine1, "Harbourside Gardens Estate");
}

TEST_F(SuiteContextFile, SkipsAByteOrderMarkAtTheStart) {
  // The mark stands right in front of the "#" of the first line. Left in place it would hide the
  // "#", and the line, which has no "=", could not be read as a setting either.
  const Loaded loaded = Load("\xEF\xBB\xBF" + Joined(ValidLines()));
  ASSERT_TRUE(loaded.ok) << loaded.error;
  EXPECT_EQ(loaded.context.AsOfDate, "04-01-1996");
}

TEST_F(SuiteContextFile, AcceptsOtherProgramsKeysUnread) {
  auto lines = ValidLines();
  // Another program's values are not this program's to judge, whatever they hold.
  lines.push_back("MenuBanner=Price in \xE2\x82\xAC \\q");
  // Keys are compared byte for byte. Neither this key nor the next one, with its leading blank, is
  // TitleLine1, so they do not replace its value and do not count as giving it twice.
  lines.push_back("titleline1=lower case is another key");
  lines.push_back(" TitleLine1=so is a leading blank");
  const std::string text = Joined(lines);
  const Loaded loaded = Load(text);
  ASSERT_TRUE(loaded.ok) << loaded.error;
  EXPECT_EQ(loaded.context.TitleLine1, "Harbourside Gardens Estate");
  EXPECT_EQ(testing::ReadFile(path_), text);  // read only: the next program gets it all
}

TEST_F(SuiteContextFile, AcceptsTheLimitsOfTheNumbers) {
  auto lines = ValidLines();
  lines[LineOf(lines, "UnitCount") - 1] = "UnitCount=900";
  lines[LineOf(lines, "ColorText") - 1] = "ColorText=0";
  lines[LineOf(lines, "ColorTitle") - 1] = "ColorTitle=15";
  lines[LineOf(lines, "CursorBottom") - 1] = "CursorBottom=31";
  // Seven fields is the fewest an occupant record may have; six are refused in the bad cases
  // below.
  lines[LineOf(lines, "OccupantLayout") - 1] = "OccupantLayout=1,1,1,1,1,1,1";
  // The three term keys have to change together: with a single field in TermLayout both field
  // numbers must be 1, and that field must be 3 wide to hold a packed date. The start and the end
  // may name the same field.
  lines[LineOf(lines, "TermLayout") - 1] = "TermLayout=3";
  lines[LineOf(lines, "TermStartField") - 1] = "TermStartField=1";
  lines[LineOf(lines, "TermEndField") - 1] = "TermEndField=1";
  // Entries 4 to 899 are left out, so UnitCount does not require an entry for each unit.
  lines.push_back("UnitNumbers.900=LAST");
  const Loaded loaded = Load(Joined(lines));
  ASSERT_TRUE(loaded.ok) << loaded.error;
  EXPECT_EQ(loaded.context.UnitCount, 900);
  EXPECT_EQ(loaded.context.UnitNumbers[900], "LAST");
  EXPECT_EQ(loaded.context.CursorBottom, 31);
  // Seven widths plus the unused entry 0.
  EXPECT_EQ(loaded.context.OccupantFields.size(), 8u);
}

// One kind of bad input: the valid lines changed by `change`, and the whole message, where
// {file} stands for the file's path and {line} for the line that `change` returns.
struct BadCase {
  // Shown only when a check fails, to tell which case it was.
  const char* what;
  // Changes the lines in place and returns the 1-based line that the message must name. For a key
  // given twice that is the second line, while the number of the first is written out in the
  // message.
  std::function<int(std::vector<std::string>&)> change;
  std::string message;
};

// Replaces the line of `key` by `line`; the change's line is that line.
std::function<int(std::vector<std::string>&)> Replace(std::string key, std::string line) {
  // Key and line are captured by value, because the function runs later, in the test's loop, when
  // the parameters of Replace are long gone.
  return [key, line](std::vector<std::string>& lines) {
    const int at = LineOf(lines, key);
    lines[at - 1] = line;
    return at;
  };
}

// Adds `line` at the end.
std::function<int(std::vector<std::string>&)> Append(std::string line) {
  return [line](std::vector<std::string>& lines) {
    lines.push_back(line);
    // Taken after the push, the size is the 1-based number of the new last line: 33 lines become
    // 34, and 34 is returned.
    return static_cast<int>(lines.size());
  };
}

std::string Expand(std::string message, const std::string& file, int line) {
  // Each search starts again at the front, so a placeholder may occur more than once, but the text
  // put in must not contain that same placeholder or the loop would not end. Both placeholders are
  // 6 characters long, hence the 6 in the two replace calls.
  for (auto at = message.find("{file}"); at != std::string::npos; at = message.find("{file}"))
    message.replace(at, 6, file);
  for (auto at = message.find("{line}"); at != std::string::npos; at = message.find("{line}"))
    message.replace(at, 6, std::to_string(line));
  return message;
}

// Messages are compared whole, so any change of wording in the loader has to be made here as well.
TEST_F(SuiteContextFile, RefusesBadInputNamingTheFileTheLineAndTheKey) {
  const std::vector<BadCase> cases = {
      {"no equals sign", Append("UnitNoun Flat"),
       "{file}, line {line}: \"UnitNoun Flat\" has no '=' (each line is Key=Value)"},
      {"blank line", Append("   "),
       "{file}, line {line}: \"   \" has no '=' (each line is Key=Value)"},
      {"empty key", Append("=Flat"), "{file}, line {line}: the key before '=' is empty"},
      {"unknown escape", Replace("TitleLine1", "TitleLine1=Gardens \\qrs"),
       "{file}, line {line}, key TitleLine1: bad escape \"\\q\" at character 9 of the value (a "
       "backslash starts \\xNN, two hex digits, or \\\\)"},
      {"one hex digit", Replace("TitleLine1", "TitleLine1=A\\x4"),
       "{file}, line {line}, key TitleLine1: bad escape \"\\x4\" at character 2 of the value (a "
       "backslash starts \\xNN, two hex digits, or \\\\)"},
      {"not hex", Replace("DataPath", "DataPath=\\xG0"),
       "{file}, line {line}, key DataPath: bad escape \"\\xG0\" at character 1 of the value (a "
       "backslash starts \\xNN, two hex digits, or \\\\)"},
      {"backslash at the end", Replace("UnitNoun", "UnitNoun=Unit\\"),
       "{file}, line {line}, key UnitNoun: bad escape \"\\\" at character 5 of the value (a "
       "backslash starts \\xNN, two hex digits, or \\\\)"},
      {"bad escape in a unit number", Append("UnitNumbers.4=B\\1"),
       "{file}, line {line}, key UnitNumbers.4: bad escape \"\\1\" at character 2 of the value "
       "(a backslash starts \\xNN, two hex digits, or \\\\)"},
      {"no such character", Replace("TitleLine2", "TitleLine2=Rent in \xE2\x82\xAC"),
       "{file}, line {line}, key TitleLine2: the character \xE2\x82\xAC (U+20AC) has no code "
       "page 437 form"},
      {"malformed UTF-8", Replace("TermNoun", "TermNoun=Le\xC3(se"),
       "{file}, line {line}, key TermNoun: malformed UTF-8 at byte 3 of the value"},
      {"malformed after an escape", Replace("TermNoun", "TermNoun=\\x41\xFF"),
       "{file}, line {line}, key TermNoun: malformed UTF-8 at byte 5 of the value"},
      {"key twice", Append("UnitNoun=Flat"),
       "{file}, line {line}, key UnitNoun: given twice (first on line 7)"},
      {"another program's key twice", Append("LedgerPath=OTHER/"),
       "{file}, line {line}, key LedgerPath: given twice (first on line 33)"},
      {"unit entry twice", Append("UnitNumbers.2=A103"),
       "{file}, line {line}, key UnitNumbers.2: given twice (first on line 31)"},
      {"word for a number", Replace("UnitCount", "UnitCount=three"),
       "{file}, line {line}, key UnitCount: \"three\" is not a number (a whole number, 0 to "
       "900)"},
      {"blank before a number", Replace("ColorText", "ColorText= 15"),
       "{file}, line {line}, key ColorText: \" 15\" is not a number (a whole number, 0 to 15)"},
      {"empty number", Replace("ColorFrame", "ColorFrame="),
       "{file}, line {line}, key ColorFrame: \"\" is not a number (a whole number, 0 to 15)"},
      {"fraction", Replace("CursorBottom", "CursorBottom=7.5"),
       "{file}, line {line}, key CursorBottom: \"7.5\" is not a number (a whole number, 0 to "
       "31)"},
      {"beyond 16 bits", Replace("UnitCount", "UnitCount=65539"),
       "{file}, line {line}, key UnitCount: \"65539\" is not a number (a whole number, 0 to "
       "900)"},
      {"too many units", Replace("UnitCount", "UnitCount=901"),
       "{file}, line {line}, key UnitCount: 901 is outside 0..900 (the number of units)"},
      {"negative units", Replace("UnitCount", "UnitCount=-1"),
       "{file}, line {line}, key UnitCount: -1 is outside 0..900 (the number of units)"},
      {"colour 16", Replace("ColorItem", "ColorItem=16"),
       "{file}, line {line}, key ColorItem: 16 is outside 0..15 (colours are 0 to 15)"},
      {"negative colour", Replace("ColorErrorBack", "ColorErrorBack=-2"),
       "{file}, line {line}, key ColorErrorBack: -2 is outside 0..15 (colours are 0 to 15)"},
      {"cursor line 32", Replace("CursorTopInsert", "CursorTopInsert=32"),
       "{file}, line {line}, key CursorTopInsert: 32 is outside 0..31 (cursor scan lines are 0 "
       "to 31)"},
      {"six occupant fields", Replace("OccupantLayout", "OccupantLayout=15,6,30,30,30,4"),
       "{file}, line {line}, key OccupantLayout: the occupant record needs at least 7 fields, "
       "this layout has 6"},
      {"empty width", Replace("OccupantLayout", "OccupantLayout=15,,30,30,30,4,10"),
       "{file}, line {line}, key OccupantLayout: \"\" (field 2) is not a field width (widths "
       "are whole numbers above 0, separated by commas without blanks)"},
      {"zero width", Replace("TermLayout", "TermLayout=8,3,0"),
       "{file}, line {line}, key TermLayout: \"0\" (field 3) is not a field width (widths are "
       "whole numbers above 0, separated by commas without blanks)"},
      {"blank in a layout", Replace("TermLayout", "TermLayout=8, 3,3"),
       "{file}, line {line}, key TermLayout: \" 3\" (field 2) is not a field width (widths are "
       "whole numbers above 0, separated by commas without blanks)"},
      {"empty layout", Replace("TermLayout", "TermLayout="),
       "{file}, line {line}, key TermLayout: \"\" (field 1) is not a field width (widths are "
       "whole numbers above 0, separated by commas without blanks)"},
      {"record too long", Replace("TermLayout", "TermLayout=30000,3,3000"),
       "{file}, line {line}, key TermLayout: the widths add up to more than 32767 bytes, the "
       "longest record"},
      {"term field outside", Replace("TermEndField", "TermEndField=5"),
       "{file}, line {line}, key TermEndField: field 5 is outside TermLayout, which has 4 "
       "fields"},
      {"term field 0", Replace("TermStartField", "TermStartField=0"),
       "{file}, line {line}, key TermStartField: 0 is outside 1..32767 (a field number of "
       "TermLayout)"},
      {"term field not 3 wide", Replace("TermStartField", "TermStartField=1"),
       "{file}, line {line}, key TermStartField: field 1 of TermLayout is 8 wide; a packed date "
       "is 3 bytes"},
      {"unit entry 0", Append("UnitNumbers.0=ZERO"),
       "{file}, line {line}, key UnitNumbers.0: UnitNumbers entries are UnitNumbers.1 to "
       "UnitNumbers.900"},
      {"unit entry 901", Append("UnitNumbers.901=X"),
       "{file}, line {line}, key UnitNumbers.901: UnitNumbers entries are UnitNumbers.1 to "
       "UnitNumbers.900"},
      {"unit entry with a leading zero", Append("UnitNumbers.04=X"),
       "{file}, line {line}, key UnitNumbers.04: UnitNumbers entries are UnitNumbers.1 to "
       "UnitNumbers.900"},
      {"unit entry without a number", Append("UnitNumbers.=X"),
       "{file}, line {line}, key UnitNumbers.: UnitNumbers entries are UnitNumbers.1 to "
       "UnitNumbers.900"},
  };
  for (const BadCase& bad : cases) {
    auto lines = ValidLines();
    // Must run before the lines are joined and written, since it makes the change as well as
    // giving the line number.
    const int line = bad.change(lines);
    Loaded loaded;
    // Load() starts from an empty context, so this loop calls the loader itself with a marked one.
    // The mark must survive: a refused file leaves the caller's context as it was, with no
    // half-read values in it.
    loaded.context.TitleLine1 = "untouched";
    WriteFile(path_, Joined(lines));
    loaded.ok = LoadSuiteContext(path_, loaded.context, loaded.error);
    EXPECT_FALSE(loaded.ok) << bad.what;
    EXPECT_EQ(loaded.error, Expand(bad.message, path_, line)) << bad.what;
    EXPECT_EQ(loaded.context.TitleLine1, "untouched") << bad.what;
  }
}

// Adds `line` twice at the end; the change's line is the second.
std::function<int(std::vector<std::string>&)> AppendTwice(std::string line) {
  return [line](std::vector<std::string>& lines) {
    lines.push_back(line);
    lines.push_back(line);
    return static_cast<int>(lines.size());
  };
}

// Messages go to the user's terminal: nothing of the file reaches it raw that is not a
// printable character, and no excerpt is longer than 40 bytes of the file.
TEST_F(SuiteContextFile, MessagesShowNoControlBytesAndCutLongKeys) {
  const std::string long_key(400000, 'K');
  // A key of another program is accepted unread, so giving it twice is what brings it into a
  // message. Bytes that are not printable appear as \xNN in capitals, while a printable "ö" stays
  // as it is. Some literals are split in two because a C++ hex escape takes every hex digit that
  // follows: "\x9F" joined to "e" would be read as one number. A broken UTF-8 sequence is reported
  // at its first byte, so "Lease" followed by a cut sequence gives byte 6.
  const std::vector<BadCase> cases = {
      {"key with escape sequences twice", AppendTwice("\x1b]0;owned\x07\x1b[2J\x9b=1"),
       "{file}, line {line}, key \\x1B]0;owned\\x07\\x1B[2J\\x9B: given twice (first on line "
       "34)"},
      {"400 KB key twice", AppendTwice(long_key + "=1"),
       "{file}, line {line}, key " + std::string(40, 'K') + "...: given twice (first on line 34)"},
      {"C1 control in a key", AppendTwice("Unit\xC2\x9BNoun=1"),
       "{file}, line {line}, key Unit\\xC2\\x9BNoun: given twice (first on line 34)"},
      {"direction override in a key", AppendTwice("Unit\xE2\x80\xAENoun=1"),
       "{file}, line {line}, key Unit\\xE2\\x80\\xAENoun: given twice (first on line 34)"},
      {"printable non-ASCII key shown as it is",
       AppendTwice("Gr\xC3\xB6\xC3\x9F"
                   "e=1"),
       "{file}, line {line}, key Gr\xC3\xB6\xC3\x9F"
       "e: given twice (first on line 34)"},
      {"escape sequence in a number", Replace("UnitCount", "UnitCount=\x1b[31m9"),
       "{file}, line {line}, key UnitCount: \"\\x1B[31m9\" is not a number (a whole number, 0 "
       "to 900)"},
      {"DEL and a tab in a layout", Replace("TermLayout", "TermLayout=8,\x7f\t"),
       "{file}, line {line}, key TermLayout: \"\\x7F\\x09\" (field 2) is not a field width "
       "(widths are whole numbers above 0, separated by commas without blanks)"},
      {"overlong slash", Replace("TermNoun", "TermNoun=Le\xC0\xAFse"),
       "{file}, line {line}, key TermNoun: malformed UTF-8 at byte 3 of the value"},
      {"overlong in three bytes", Replace("TermNoun", "TermNoun=\xE0\x80\xAF"),
       "{file}, line {line}, key TermNoun: malformed UTF-8 at byte 1 of the value"},
      {"surrogate", Replace("TermNoun", "TermNoun=Le\xED\xA0\x80se"),
       "{file}, line {line}, key TermNoun: malformed UTF-8 at byte 3 of the value"},
      {"beyond U+10FFFF", Replace("TermNoun", "TermNoun=\xF4\x90\x80\x80"),
       "{file}, line {line}, key TermNoun: malformed UTF-8 at byte 1 of the value"},
      {"cut sequence at the end", Replace("TermNoun", "TermNoun=Lease\xE2\x82"),
       "{file}, line {line}, key TermNoun: malformed UTF-8 at byte 6 of the value"},
      {"C1 control in a value",
       Replace("TermNoun",
               "TermNoun=\xC2\x9B"
               "2J"),
       "{file}, line {line}, key TermNoun: the character U+009B has no code page 437 form"},
      {"direction override in a value", Replace("TermNoun", "TermNoun=a\xE2\x80\xAE"),
       "{file}, line {line}, key TermNoun: the character U+202E has no code page 437 form"},
  };
  for (const BadCase& bad : cases) {
    auto lines = ValidLines();
    const int line = bad.change(lines);
    WriteFile(path_, Joined(lines));
    SuiteContext context;
    std::string error;
    EXPECT_FALSE(LoadSuiteContext(path_, context, error)) << bad.what;
    EXPECT_EQ(error, Expand(bad.message, path_, line)) << bad.what;
  }
}

TEST_F(SuiteContextFile, RefusesANulInEveryPathKey) {
  for (const char* key : {"DataPath", "OccupantFile", "TermFile"}) {
    // The zero byte is tried in both forms it can take in the file, as the escape \x00 and as a
    // raw byte. The raw one needs the explicit length 6, or the string would end after "DA".
    // System calls read a path up to its first zero byte, so such a value would name a different
    // file than the one written down.
    for (const std::string& value : {std::string("DATA/SAME\\x00"), std::string("DA\0TA/", 6)}) {
      const Loaded loaded = LoadWith(key, std::string(key) + "=" + value);
      EXPECT_FALSE(loaded.ok) << key;
      // LoadWith replaces the line without moving any other, so the line number can be looked up
      // in an unchanged set of lines.
      EXPECT_EQ(loaded.error, Expand("{file}, line {line}, key " + std::string(key) +
                                         ": a NUL byte (\\x00) cannot be part of a path",
                                     path_, LineOf(ValidLines(), key)))
          << key;
    }
  }
  // Elsewhere the byte 0 is a character like any other.
  EXPECT_EQ(TitleFrom("A\\x00B"), std::string("A\0B", 3));
}

TEST_F(SuiteContextFile, TakesAFileOfUpTo1MegabyteOnly) {
  const std::string valid = Joined(ValidLines());
  const std::string comment_start = "#";
  auto padded = [&](size_t size) {
    // The 2 is for the "#" and the final newline, so the text comes out exactly `size` bytes long.
    // The filler is a comment and so adds no setting; `size` must be at least 2 more than the
    // valid text.
    return valid + comment_start + std::string(size - valid.size() - 2, 'x') + "\n";
  };
  // The limit itself, 1048576 bytes, is still accepted; one byte more is refused.
  EXPECT_TRUE(Load(padded(1 << 20)).ok);
  const Loaded over = Load(padded((1 << 20) + 1));
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.error, path_ +
                            ": the context file is larger than 1048576 bytes (1 MB), far "
                            "more than a suite's settings take");
  // A 10 MB key given twice is refused by its size before any key is read.
  const std::string key(10 << 20, 'K');
  // Both loads use the same path, so the messages must be equal to the letter. A message about a
  // key given twice would show that the size was checked too late.
  EXPECT_EQ(Load(valid + key + "=1\n" + key + "=1\n").error, over.error);
}

TEST_F(SuiteContextFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
  const std::string fifo = dir_.File("FIFO.CTX");
  // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would wait for
  // good and the test would never end.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const std::string not_regular =
      ": cannot read the context file: it is not a regular file (a FIFO, a device or a socket)";
  // /dev/zero never comes to an end when read and /dev/null ends at once, so neither could be told
  // from its content alone; all three must get the same answer from the kind of file they are.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {fifo, fifo + not_regular},
      {"/dev/zero", "/dev/zero" + not_regular},
      {"/dev/null", "/dev/null" + not_regular},
  };
  for (const auto& [path, message] : cases) {
    SuiteContext context;
    std::string error;
    EXPECT_FALSE(LoadSuiteContext(path, context, error)) << path;
    EXPECT_EQ(error, message);
  }
}

TEST_F(SuiteContextFile, RequiresEveryKeyButTheUnitEntries) {
  const auto valid = ValidLines();
  for (const std::string& line : valid) {
    // A line without "=" gives itself as the key, because find returns npos and substr then takes
    // the whole line. The check below skips those lines, the comment and the empty one.
    const std::string key = line.substr(0, line.find('='));
    if (line.empty() || line[0] == '#' || key.starts_with("UnitNumbers.") || key == "LedgerPath") {
      continue;
    }
    // Starts from the full set each time, so exactly one key is missing and the message can name
    // only that one.
    auto lines = valid;
    // LineOf counts from 1 and iterators from 0, hence the minus 1.
    lines.erase(lines.begin() + LineOf(lines, key) - 1);
    const Loaded loaded = Load(Joined(lines));
    EXPECT_FALSE(loaded.ok) << key;
    EXPECT_EQ(loaded.error, path_ + ": the key " + key +
                                " is missing (every setting of the suite must be given)");
  }
  auto without_units = valid;
  // UnitCount=3 stays in the file, so units without any number given are accepted.
  std::erase_if(without_units, [](const std::string& l) { return l.starts_with("UnitNumbers."); });
  EXPECT_TRUE(Load(Joined(without_units)).ok);
}

TEST_F(SuiteContextFile, RefusesAFileThatCannotBeRead) {
  // The reasons are the system's own texts for the error. A folder is also not a regular file, but
  // it gets "Is a directory" and not the message for FIFOs and devices. In the last case the
  // folder is missing as well as the file.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {dir_.File("MISSING.CTX"), "No such file or directory"},
      {dir_.path().string(), "Is a directory"},
      {dir_.File("MISSING/SUITE.CTX"), "No such file or directory"},
  };
  for (const auto& [path, reason] : cases) {
    SuiteContext context;
    std::string error;
    EXPECT_FALSE(LoadSuiteContext(path, context, error)) << path;
    EXPECT_EQ(error, path + ": cannot read the context file: " + reason);
  }
}

}  // namespace
}  // namespace unitprof
