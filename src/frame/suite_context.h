// The suite's shared block of values, read from the context file, and the two shared channels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace unitprof {

class Console;

struct SuiteContext {
  std::string AsOfDate;
  std::string TitleLine1;
  std::string TitleLine2;
  std::string OccupantNoun;
  std::string UnitNoun;
  std::string TermNoun;
  std::string DataPath;
  std::string EnterKeyName;
  std::array<std::string, 901> UnitNumbers;  // entries 1..UnitCount; 0 unused
  int16_t UnitCount = 0;
  int16_t ColorAccentBack = 0;
  int16_t ColorFrame = 0;
  int16_t ColorHeading = 0;
  int16_t ColorLabel = 0;
  int16_t ColorText = 0;
  int16_t ColorTitle = 0;
  int16_t ColorNotice = 0;
  int16_t ColorItem = 0;
  int16_t ColorErrorBack = 0;
  int16_t CursorTopOverwrite = 0;
  int16_t CursorBottom = 0;
  int16_t CursorTopInsert = 0;

  // Record buffers of the shared channels: the occupant record last read from channel 1
  // (entry i is field i of OccupantLayout, entry 0 unused) and the two term dates of the
  // term record last read from channel 2, as 3-byte packed dates.
  std::vector<std::string> OccupantFields;
  std::string TermStart;
  std::string TermEnd;

  // Where the shared channels come from.
  std::string OccupantFile;
  std::vector<int> OccupantLayout;  // field widths in record order
  std::string TermFile;
  std::vector<int> TermLayout;
  int TermStartField = 0;  // 1-based field numbers in TermLayout
  int TermEndField = 0;
};

}  // namespace unitprof

namespace unitprof {

// Reads the context file at `path` (UTF-8 Key=Value lines, converted to code page 437).
// On bad input returns false with a message naming the file, the line and the key.
bool LoadSuiteContext(const std::string& path, SuiteContext& context, std::string& error);

// Checks that the occupant and term files, where they exist, are regular files (not a FIFO,
// a directory or a device, which could hold the program or feed it without end); false with
// a message naming the file and its key otherwise. Run before the terminal is taken over.
bool CheckSharedFiles(const SuiteContext& context, std::string& error);

// The position (1..UnitCount) of the unit `identifier` in UnitNumbers, or 0 when the suite
// does not list it. The search runs to the end: of an identifier listed twice, the later
// entry wins, as the number entry opens it.
int UnitPosition(const SuiteContext& context, const std::string& identifier);

// The length of a record of `layout` (field widths in record order).
int RecordLength(const std::vector<int>& layout);
// A record of `layout` split into its fields: entry i is field i (entry 0 unused).
std::vector<std::string> SplitRecord(const std::string& record, const std::vector<int>& layout);

// Opens the occupant file on channel 1 and the term file on channel 2, read only; a file
// that cannot be opened leaves its channel closed, so that its first read fails with 52.
void OpenSuiteChannels(Console& console, const SuiteContext& context);

// Reads record n of channel 1 into OccupantFields.
void ReadOccupantRecord(Console& console, SuiteContext& context, int n);
// Reads record n of channel 2 into TermStart and TermEnd.
void ReadTermRecord(Console& console, SuiteContext& context, int n);

}  // namespace unitprof
