// The history of saves as lines: entries written and read back byte for byte, what is not a
// well-formed entry, the entry a save makes, the file read a piece at a time with a torn last
// line, and each record's entries traced back from what the record file holds.
#include "profiles/profile_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "profiles/review_suite.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The captions of the review screen's test suite.
std::array<std::string, 8> CaptionsInForce() {
  std::array<std::string, 8> captions;
  std::copy(testing::kCaptions.begin(), testing::kCaptions.end(), captions.begin());
  return captions;
}
const std::array<std::string, 8> kCaptionsInForce = CaptionsInForce();

// Every byte of code page 437, 0 to 255, cut into pieces that fit the fields.
std::string AllBytes() {
  std::string bytes;
  for (int code = 0; code < 256; ++code) bytes += static_cast<char>(code);
  return bytes;
}

HistoryEntry SampleEntry() {
  HistoryEntry entry;
  entry.utc_ms = 1736154000123;
  entry.source = {"maria", "pts/3", "office1"};
  entry.program = "unitprof";
  entry.unit = "A101";
  entry.record = 1;
  entry.changes = {{1, "Keys issued", "3 keys, 1 fob", "2 keys"},
                   {4, "Emergency contact", "", "Jo"}};
  return entry;
}

TEST(HistoryLine, ASampleEntryIsOneLineOfJsonThatAPersonCanRead) {
  EXPECT_EQ(EncodeHistoryLine(SampleEntry()),
            R"({"time":"2025-01-06T09:00:00.123Z","kind":"profile","user":"maria",)"
            R"("terminal":"pts/3","host":"office1","program":"unitprof","unit":"A101",)"
            R"("record":1,"was":"valid","changes":[{"field":1,"caption":"Keys issued",)"
            R"("before":"3 keys, 1 fob","after":"2 keys"},{"field":4,)"
            R"("caption":"Emergency contact","before":"","after":"Jo"}]})"
            "\n");
}

TEST(HistoryLine, EveryCodePage437ByteComesBackExactly) {
  const std::string all = AllBytes();
  HistoryEntry entry = SampleEntry();
  entry.was = RecordWas::kNotValid;
  entry.replaced = all.substr(0, 261 - 5) + "\x0A\x0D\x22\x5C\x00";  // LF CR " \ NUL at the end
  entry.changes.clear();
  // Every byte in some field's text, the caption and both sides of the change; before is
  // empty for a record that was not valid, so the bytes go in "after" of seven fields.
  for (int i = 1; i <= 7; ++i) {
    const size_t width = ProfileFieldWidth(i);
    entry.changes.push_back({i, all.substr((i - 1) * 20, 20), "", all.substr((i - 1) * 37, width)});
  }
  const std::string line = EncodeHistoryLine(entry);
  ASSERT_EQ(line.find('\n'), line.size() - 1) << "one line";
  HistoryEntry back;
  std::string why;
  ASSERT_TRUE(DecodeHistoryLine(line.substr(0, line.size() - 1), back, why)) << why;
  EXPECT_EQ(back, entry);

  HistoryEntry captions;
  captions.kind = HistoryKind::kCaptions;
  captions.utc_ms = 1;
  for (int i = 1; i <= 7; ++i) {
    captions.captions_before[i] = all.substr((i - 1) * 36, 36);
    captions.captions_after[i] = all.substr(255 - i * 36, 36);
  }
  const std::string caption_line = EncodeHistoryLine(captions);
  ASSERT_TRUE(DecodeHistoryLine(caption_line.substr(0, caption_line.size() - 1), back, why)) << why;
  EXPECT_EQ(back, captions);
}

TEST(HistoryLine, WhatIsNotAWellFormedEntryIsToldWhy) {
  const std::string good = EncodeHistoryLine(SampleEntry());
  auto with = [&](const std::string& from, const std::string& to) {
    std::string line = good.substr(0, good.size() - 1);
    const auto at = line.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return line.replace(at, from.size(), to);
  };
  const struct {
    std::string line;
    std::string why;
  } cases[] = {
      {"", "not JSON (or not UTF-8)"},
      {good.substr(0, 40), "not JSON (or not UTF-8)"},
      {"[1,2]", "not a JSON object"},
      {with("\"unit\":\"A101\"", "\"unit\":\"A\xFF\""), "not JSON (or not UTF-8)"},
      {with("\"unit\":\"A101\"", "\"unit\":\"A\xE2\x82\xAC\""),
       "\"unit\" holds a character that code page 437 lacks"},
      {with("2025-01-06T09:00:00.123Z", "yesterday"),
       "\"time\" is not a time as 2025-01-06T09:00:00.000Z"},
      {with("\"kind\":\"profile\"", "\"kind\":\"other\""),
       "\"kind\" is not \"profile\" or \"captions\""},
      {with("\"record\":1", "\"record\":0"), "\"record\" is not a whole number from 1 to 32767"},
      {with("\"was\":\"valid\"", "\"was\":\"fine\""),
       "\"was\" is not \"valid\", \"absent\" or \"not valid\""},
      {with("\"was\":\"valid\"", "\"was\":\"not valid\""),
       "\"replaced\" is missing for a record that was not valid"},
      {with("\"field\":4", "\"field\":1"), "field 1 is listed out of order or twice"},
      {with("\"field\":4", "\"field\":8"), "\"field\" is not a whole number from 1 to 7"},
      {with("{\"field\":4,", "{"), "\"field\" is not a whole number from 1 to 7"},
      {with("\"after\":\"2 keys\"", "\"after\":\"3 keys, 1 fob\""),
       "field 1 is listed with no change"},
      {with("\"after\":\"Jo\"", "\"after\":\"" + std::string(31, 'x') + "\""),
       "a text of field 4 is longer than the field"},
      {with("\"user\":\"maria\",", ""), "\"user\" is not a text"},
  };
  for (const auto& c : cases) {
    HistoryEntry entry;
    std::string why;
    EXPECT_FALSE(DecodeHistoryLine(c.line, entry, why)) << c.line;
    EXPECT_EQ(why, c.why) << c.line;
  }
}

TEST(HistoryEntryOfASave, NamesTheChangedFieldsOnly) {
  ProfileRecord stored = BlankProfile("A101");
  stored.Field(1) = "3 keys";
  stored.Field(2) = "Bay 4";
  ProfileRecord written = stored;
  written.Field(2) = "  Bay 5";  // leading blanks are text; trailing ones pad
  written.Field(3) = "Cat   ";
  HistoryEntry entry;
  ASSERT_TRUE(ProfileSaveEntry(EncodeProfile(stored), EncodeProfile(written), "A101", 1,
                               kCaptionsInForce, entry));
  EXPECT_EQ(entry.was, RecordWas::kValid);
  const std::vector<HistoryChange> expected = {{2, "Parking bay", "Bay 4", "  Bay 5"},
                                               {3, "Pets", "", "Cat"}};
  EXPECT_EQ(entry.changes, expected);
  // The same bytes again, or only trailing blanks changed: no entry.
  ProfileRecord padded = stored;
  padded.Field(1) = "3 keys   ";
  EXPECT_FALSE(ProfileSaveEntry(EncodeProfile(stored), EncodeProfile(padded), "A101", 1,
                                kCaptionsInForce, entry));
  // A blank profile made where there was none: nothing anybody sees changed.
  EXPECT_FALSE(ProfileSaveEntry("", EncodeProfile(BlankProfile("A101")), "A101", 1,
                                kCaptionsInForce, entry));
}

TEST(HistoryEntryOfASave, KeepsTheBytesOfARecordThatWasNotValidWhole) {
  ProfileRecord other = BlankProfile("A103");
  other.Field(1) = "Somebody else's keys";
  const std::string foreign = EncodeProfile(other);
  const std::string partial = foreign.substr(0, 100);
  std::string bad_mark = EncodeProfile(BlankProfile("A101"));
  bad_mark.replace(250, 4, "\xC4\xC4\xC4\xC4");
  for (const std::string& stored : {foreign, partial, bad_mark, std::string(261, '\0')}) {
    HistoryEntry entry;
    ASSERT_TRUE(ProfileSaveEntry(stored, EncodeProfile(BlankProfile("A101")), "A101", 1,
                                 kCaptionsInForce, entry));
    EXPECT_EQ(entry.was, RecordWas::kNotValid);
    EXPECT_EQ(entry.replaced, stored);
    EXPECT_TRUE(entry.changes.empty());
  }
  EXPECT_EQ(NotValidReason(partial, "A101"), "a partial record of 100 bytes");
  EXPECT_EQ(NotValidReason(bad_mark, "A101"), "a bad record mark");
  EXPECT_EQ(NotValidReason(foreign, "A101"), "the owner key \"A103\"");
  EXPECT_EQ(NotValidReason(std::string(261, '\0'), "A101"), "zero bytes and blanks");
  EXPECT_EQ(NotValidReason(foreign, "A103"), "");
}

TEST(HistoryEntryOfASave, ACaptionSaveListsTheSevenBeforeAndAfter) {
  std::array<std::string, 8> after = kCaptionsInForce;
  HistoryEntry entry;
  EXPECT_FALSE(CaptionsSaveEntry(kCaptionsInForce, after, entry));
  after[3] = "Pets allowed";
  ASSERT_TRUE(CaptionsSaveEntry(kCaptionsInForce, after, entry));
  EXPECT_EQ(entry.kind, HistoryKind::kCaptions);
  EXPECT_EQ(entry.captions_before, kCaptionsInForce);
  EXPECT_EQ(entry.captions_after, after);
}

// Lines of a history file as HistoryLines gives them.
struct GivenLine {
  std::string text;
  bool torn;
  bool too_long;
  bool operator==(const GivenLine&) const = default;
};

void PrintTo(const GivenLine& line, std::ostream* out) {
  *out << "{" << line.text.size() << " bytes \"" << line.text.substr(0, 20) << "\""
       << (line.torn ? " torn" : "") << (line.too_long ? " too long" : "") << "}";
}

std::vector<GivenLine> LinesOf(const std::string& bytes) {
  TempDir dir;
  WriteFile(dir.File("H"), bytes);
  FileSystem files;
  HistoryLines lines(files);
  EXPECT_EQ(lines.Open(dir.File("H")), 0);
  std::vector<GivenLine> given;
  std::string_view text;
  bool torn = false, too_long = false;
  while (lines.Next(text, torn, too_long)) {
    given.push_back({std::string(text), torn, too_long});
    EXPECT_EQ(lines.number(), static_cast<long>(given.size()));
  }
  EXPECT_EQ(lines.error(), 0);
  return given;
}

TEST(HistoryLines, GivesEveryLineAndTellsATornLastOneAndOneTooLong) {
  using L = std::vector<GivenLine>;
  EXPECT_EQ(LinesOf(""), L{});
  EXPECT_EQ(LinesOf("a\nb\n"), (L{{"a", false, false}, {"b", false, false}}));
  EXPECT_EQ(LinesOf("a\n{\"ti"), (L{{"a", false, false}, {"{\"ti", true, false}}));
  EXPECT_EQ(LinesOf("\n\n"), (L{{"", false, false}, {"", false, false}}));
  // Lines across the pieces the file is read in, and one longer than the reader holds.
  const std::string long_line(kMaxHistoryLine + 10, 'x');
  const std::string near(3 << 20, 'y');
  EXPECT_EQ(LinesOf(near + "\n" + long_line + "\nz\n" + long_line),
            (L{{near, false, false}, {"", false, true}, {"z", false, false}, {"", true, true}}));
}

TEST(HistoryLines, AMissingFileIs53) {
  TempDir dir;
  FileSystem files;
  HistoryLines lines(files);
  EXPECT_EQ(lines.Open(dir.File("UNITHIST.DAT")), 53);
}

// A profile entry of unit `unit` (record `record`) from `before` to `after` record bytes,
// as the save writes it.
std::string SaveLine(const std::string& before, const ProfileRecord& after, const std::string& unit,
                     int record, int64_t ms) {
  HistoryEntry entry;
  EXPECT_TRUE(
      ProfileSaveEntry(before, EncodeProfile(after), unit, record, kCaptionsInForce, entry));
  entry.utc_ms = ms;
  entry.program = "unitprof";
  return EncodeHistoryLine(entry);
}

ProfileRecord WithField1(const std::string& unit, const std::string& text) {
  ProfileRecord record = BlankProfile(unit);
  record.Field(1) = text;
  return record;
}

TEST(ReadHistory, TracesEachRecordBackAndTellsTheSavesThatNeverReachedTheFile) {
  TempDir dir;
  const std::string path = dir.File("UNITHIST.DAT");
  const std::string v1 = EncodeProfile(WithField1("A101", "one"));
  const std::string v2 = EncodeProfile(WithField1("A101", "two"));
  const std::string v3 = EncodeProfile(WithField1("A101", "three"));
  const std::string damaged = "garbage of 20 bytes.";
  // Record 1: created, changed, a save killed before its record write, changed again.
  // Record 2: a damaged record replaced, then a save killed; a torn line at the end.
  std::string history = SaveLine("", WithField1("A101", "one"), "A101", 1, 1000) +
                        SaveLine(v1, WithField1("A101", "two"), "A101", 1, 2000) +
                        SaveLine(v2, WithField1("A101", "lost"), "A101", 1, 3000) +
                        SaveLine(v2, WithField1("A101", "three"), "A101", 1, 4000) +
                        SaveLine(damaged, WithField1("A102", "fresh"), "A102", 2, 5000) +
                        SaveLine(EncodeProfile(WithField1("A102", "fresh")),
                                 WithField1("A102", "never"), "A102", 2, 6000) +
                        "not an entry\n" + "{\"time\":\"2025";
  WriteFile(path, history);
  const std::string record2 = EncodeProfile(WithField1("A102", "fresh"));
  FileSystem files;
  std::vector<TracedEntry> traced;
  HistoryFindings findings;
  auto now = [&](int n) { return n == 1 ? v3 : n == 2 ? record2 : ""; };
  ASSERT_EQ(
      ReadHistory(
          files, path, nullptr, [](const HistoryEntry&) { return true; }, now, traced, &findings),
      0);
  ASSERT_EQ(traced.size(), 6u);
  const std::vector<bool> landed = {true, true, false, true, true, false};
  const std::vector<std::string> before = {"", v1, v2, v2, damaged, record2};
  const std::vector<std::string> after = {v1, v2, v2, v3, record2, record2};
  for (size_t i = 0; i < traced.size(); ++i) {
    EXPECT_EQ(traced[i].line, static_cast<long>(i + 1));
    EXPECT_EQ(traced[i].landed, landed[i]) << i;
    EXPECT_EQ(traced[i].record_before, before[i]) << i;
    EXPECT_EQ(traced[i].record_after, after[i]) << i;
  }
  EXPECT_TRUE(findings.torn_last_line);
  EXPECT_EQ(findings.torn_line, 8);
  ASSERT_EQ(findings.not_well_formed.size(), 1u);
  EXPECT_EQ(findings.not_well_formed[0].first, 7);

  // One unit's entries, read past the others'.
  std::vector<TracedEntry> unit;
  ASSERT_EQ(ReadUnitHistory(files, path, "A102", now, unit), 0);
  ASSERT_EQ(unit.size(), 2u);
  EXPECT_EQ(unit[0].line, 5);
  EXPECT_TRUE(unit[0].landed);
  EXPECT_FALSE(unit[1].landed);
  // No history yet: no entries, no error.
  EXPECT_EQ(ReadUnitHistory(files, dir.File("NONE.DAT"), "A102", now, unit), 0);
  EXPECT_TRUE(unit.empty());
}

}  // namespace
}  // namespace unitprof
