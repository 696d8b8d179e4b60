// The console over the headless backend: illegal arguments, the retry/skip mechanism,
// files by channel and their error numbers, the printer's print position.
#include "frame/console.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "frame/headless_backend.h"
#include "frame/keys.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

using testing::ReadFile;
using testing::SkippingHandler;
using testing::TempDir;
using testing::WriteFile;

// Answers each error with the next scripted recovery and notes what it was given.
class ScriptedHandler : public ErrorHandler {
 public:
  ScriptedHandler(Console& console, std::vector<Recovery> answers)
      : console_(console), answers_(answers.begin(), answers.end()) {}
  // The pair is noted before anything else happens, so an error whose handling is cut short by the
  // nested one still counts in seen.
  Recovery Handle(int error, int line) override {
    seen.emplace_back(error, line);
    // Row 0 is illegal, so this raises a second error inside the first. The console answers with
    // UntrappedError, and the lines below are not reached.
    if (nested_error) console_.MoveCursor(0, 0);  // an error while at work
    // Once the script has run out, further errors are skipped, so a handler built with {} skips
    // every error it is given.
    Recovery answer = answers_.empty() ? Recovery::kSkip : answers_.front();
    if (!answers_.empty()) answers_.pop_front();
    return answer;
  }
  std::vector<std::pair<int, int>> seen;
  bool nested_error = false;

 private:
  Console& console_;
  std::deque<Recovery> answers_;
};

// Members are built in this order and destroyed in reverse, so the backend exists for as long as
// the console built over it.
struct ConsoleTest : ::testing::Test {
  HeadlessBackend backend;
  Console console{backend};
  TempDir dir;
};

TEST_F(ConsoleTest, IllegalArgumentsRaiseError5AndChangeNothingWhenSkipped) {
  ScriptedHandler handler(console, {});
  console.InstallErrorHandler(&handler);
  console.SetLine(1234);
  console.MoveCursor(4, 9);
  console.SetColor(3, 1);
  // Each place is one step outside one edge of the 25 by 80 screen while its other coordinate is
  // legal, so the four bounds are checked separately.
  const std::vector<std::pair<int, int>> bad_places = {{0, 1}, {26, 1}, {1, 0}, {1, 81}};
  for (const auto& [row, column] : bad_places) console.MoveCursor(row, column);
  console.SetColor(32, 0);
  console.SetColor(7, 16);
  console.SetColor(-1, 0);
  console.ShowCursor(32, 7);
  // Four places, three colours and one cursor shape make eight errors, each reported once.
  EXPECT_EQ(handler.seen.size(), 8u);
  for (const auto& [error, line] : handler.seen) {
    EXPECT_EQ(error, 5);
    EXPECT_EQ(line, 1234);
  }
  // The legal values set before the bad calls are still in force, so a refused call must check its
  // arguments before it stores either of them.
  EXPECT_EQ(console.CursorRow(), 4);
  EXPECT_EQ(console.CursorColumn(), 9);
  EXPECT_EQ(console.Screen().Foreground(), 3);
  EXPECT_EQ(console.Screen().Background(), 1);
  EXPECT_FALSE(console.Screen().Shape().visible);
}

TEST_F(ConsoleTest, RetryRunsTheFailedOperationAgainWithTheSameValues) {
  ScriptedHandler handler(console, {Recovery::kRetry, Recovery::kRetry});
  console.InstallErrorHandler(&handler);
  const std::string path = dir.File("R.DAT");
  console.OpenRecordFile(4, path, 10);
  // The first write and its first retry both fail, and the second retry succeeds. That uses up
  // both scripted answers and leaves two 61s in seen.
  backend.Files().InjectFault(FileOp::kWrite, 1, kDiskFull, 2);
  console.PutRecord(4, 2, "hello");
  console.Close(4);
  EXPECT_EQ(handler.seen, (std::vector<std::pair<int, int>>{{61, 0}, {61, 0}}));
  // Record 2 of length 10 starts at byte 10, after ten zero bytes for the unwritten record 1.
  // "hello" is padded with five blanks, and the failed attempts leave no trace.
  EXPECT_EQ(ReadFile(path), std::string(10, '\0') + "hello     ");
}

TEST_F(ConsoleTest, SkipGoesOnAndLeavesTheResultUntouched) {
  ScriptedHandler handler(console, {Recovery::kSkip});
  console.InstallErrorHandler(&handler);
  WriteFile(dir.File("T.TXT"), "one\r\n");
  console.OpenTextInput(3, dir.File("T.TXT"));
  std::string line = "before";
  console.ReadLine(3, line);
  EXPECT_EQ(line, "one");
  console.ReadLine(3, line);  // past the end: 62, skipped
  EXPECT_EQ(line, "one");
  EXPECT_EQ(handler.seen, (std::vector<std::pair<int, int>>{{62, 0}}));
}

TEST_F(ConsoleTest, MenuAndRestartUnwind) {
  // The console turns the first answer into BackToMenu and the second into RestartSuite, so
  // neither failed call returns to its caller.
  ScriptedHandler handler(console, {Recovery::kMenu, Recovery::kRestart});
  console.InstallErrorHandler(&handler);
  EXPECT_THROW(console.MoveCursor(0, 1), BackToMenu);
  EXPECT_THROW(console.MoveCursor(0, 1), RestartSuite);
}

TEST_F(ConsoleTest, AnErrorWithoutHandlerOrWhileTheHandlerWorksIsNotTrapped) {
  console.SetLine(77);
  try {
    console.MoveCursor(0, 1);
    FAIL() << "no handler: the error must end the program";
  } catch (const UntrappedError& fault) {
    EXPECT_EQ(fault.error, 5);
    EXPECT_EQ(fault.line, 77);
  }
  ScriptedHandler handler(console, {});
  handler.nested_error = true;
  console.InstallErrorHandler(&handler);
  // The exception comes from the error raised inside Handle, not from row 26, which had reached
  // the handler in the normal way.
  EXPECT_THROW(console.MoveCursor(26, 1), UntrappedError);
  // The handler is no longer at work afterwards: the next error is trapped again.
  handler.nested_error = false;
  console.MoveCursor(26, 1);
  // One entry is from the call that ended in the nested error and one from the call after it. The
  // nested error itself was not handed over, or there would be three.
  EXPECT_EQ(handler.seen.size(), 2u);
}

TEST_F(ConsoleTest, LineScopeGivesTheCallersLineBack) {
  console.SetLine(3200);
  {
    LineScope scope(console, 1146);
    EXPECT_EQ(console.Line(), 1146);
  }
  EXPECT_EQ(console.Line(), 3200);
}

// Both members are plain function pointers, which lambdas without captures convert to. The path is
// worked out from the folder inside the test, since the folder does not exist before.
struct FileErrorCase {
  const char* name;
  std::string (*path)(const TempDir&);
  void (*open)(Console&, const std::string&);
  int error;
};

TEST_F(ConsoleTest, RealFileFailuresHaveTheirNumbers) {
  const std::vector<FileErrorCase> cases = {
      {"missing file", [](const TempDir& d) { return d.File("NONE.DAT"); },
       [](Console& c, const std::string& p) { c.OpenTextInput(3, p); }, kFileNotFound},
      {"missing folder, reading", [](const TempDir& d) { return d.File("NODIR/UPROF.DAT"); },
       [](Console& c, const std::string& p) { c.OpenTextInput(3, p); }, kPathNotFound},
      {"missing folder, writing", [](const TempDir& d) { return d.File("NODIR/UPROF.DAT"); },
       [](Console& c, const std::string& p) { c.OpenTextOutput(3, p); }, kPathNotFound},
      {"missing folder, records", [](const TempDir& d) { return d.File("NODIR/UNITDS.DAT"); },
       [](Console& c, const std::string& p) { c.OpenRecordFile(4, p, 261); }, kPathNotFound},
      {"a folder as the file", [](const TempDir& d) { return d.path().string(); },
       [](Console& c, const std::string& p) { c.OpenRecordFile(4, p, 261); }, kPathFileAccess},
      {"a file as the folder", [](const TempDir& d) { return d.File("FILE/X.DAT"); },
       [](Console& c, const std::string& p) { c.OpenTextInput(3, p); }, kPathNotFound},
  };
  // A regular file named FILE makes "FILE/X.DAT" a path that runs through something that is not a
  // folder.
  WriteFile(dir.File("FILE"), "x");
  for (const auto& test : cases) {
    // A fresh handler for each case keeps the count at one and skips the failed open, so the
    // channel must be left closed.
    ScriptedHandler handler(console, {});
    console.InstallErrorHandler(&handler);
    test.open(console, test.path(dir));
    ASSERT_EQ(handler.seen.size(), 1u) << test.name;
    EXPECT_EQ(handler.seen[0].first, test.error) << test.name;
    EXPECT_FALSE(console.IsOpen(3) || console.IsOpen(4)) << test.name;
  }
}

TEST_F(ConsoleTest, InjectedFaultsReachTheHandlerByKind) {
  const std::vector<std::pair<FileOp, int>> faults = {{FileOp::kOpen, kPermissionDenied},
                                                      {FileOp::kWrite, kDiskFull},
                                                      {FileOp::kClose, kDiskMediaError},
                                                      {FileOp::kLength, kDiskNotReady},
                                                      {FileOp::kRead, kDiskMediaError}};
  for (const auto& [op, error] : faults) {
    // There is one retry for one fault. A second error would be skipped and would show up as an
    // extra entry in seen.
    ScriptedHandler handler(console, {Recovery::kRetry});
    console.InstallErrorHandler(&handler);
    backend.Files().InjectFault(op, 1, error);
    const std::string path = dir.File("F.DAT");
    // The same five operations run on each pass, and only the one named by op fails. F.DAT stays
    // from pass to pass, but record 1 is rewritten in place, so the length is still 4.
    console.OpenRecordFile(4, path, 4);
    console.PutRecord(4, 1, "abcd");
    std::string record;
    console.GetRecord(4, 1, record);
    EXPECT_EQ(console.FileLength(4), 4);
    console.Close(4);
    EXPECT_EQ(handler.seen, (std::vector<std::pair<int, int>>{{error, 0}}));
    EXPECT_EQ(record, "abcd");
  }
}

TEST_F(ConsoleTest, ChannelsThatAreNotOpenGive52) {
  ScriptedHandler handler(console, {});
  console.InstallErrorHandler(&handler);
  std::string text = "kept";
  console.ReadLine(3, text);
  console.GetRecord(1, 1, text);
  console.WriteTextLine(5, "x");
  EXPECT_EQ(console.FileLength(4), 0);
  console.Close(4);  // closing a closed channel is no error
  EXPECT_EQ(text, "kept");
  // The four entries are ReadLine, GetRecord, WriteTextLine and FileLength, in call order; Close
  // adds none. When skipped, FileLength gives 0 and the reads leave text alone.
  EXPECT_EQ(handler.seen, (std::vector<std::pair<int, int>>{{52, 0}, {52, 0}, {52, 0}, {52, 0}}));
}

// No handler is installed here, so an error would throw. Reading a last line that has no line end
// must therefore succeed, not count as reading past the end.
TEST_F(ConsoleTest, TextLinesEndInCrLfAndReadBackWithoutTheirEnds) {
  const std::string path = dir.File("UPROF.DAT");
  console.OpenTextOutput(3, path);
  console.WriteTextLine(3, "Field, \"one\"");
  console.WriteTextLine(3, "");
  console.Close(3);
  EXPECT_EQ(ReadFile(path), "Field, \"one\"\r\n\r\n");

  WriteFile(path, "crlf\r\nbare lf\nlast without end");
  console.OpenTextInput(3, path);
  std::vector<std::string> lines(3);
  for (auto& line : lines) console.ReadLine(3, line);
  console.Close(3);
  EXPECT_EQ(lines, (std::vector<std::string>{"crlf", "bare lf", "last without end"}));
}

TEST_F(ConsoleTest, RecordFilesAreCreatedAndAddressedFromOne) {
  const std::string path = dir.File("UNITDS.DAT");
  console.OpenRecordFile(4, path, 5);
  EXPECT_EQ(console.FileLength(4), 0);
  // Writing record 3 first puts it at bytes 10 to 14 and makes the file 15 bytes long before
  // record 1 exists.
  console.PutRecord(4, 3, "toolongvalue");  // cut to the record length
  console.PutRecord(4, 1, "ab");            // padded with blanks
  EXPECT_EQ(console.FileLength(4), 15);
  std::string record;
  console.GetRecord(4, 3, record);
  EXPECT_EQ(record, "toolo");
  console.GetRecord(4, 9, record);  // beyond the end reads as blanks
  EXPECT_EQ(record, "     ");
  console.Close(4);
  // Record 2 was not written and holds zero bytes on disk, unlike a record beyond the end, which
  // GetRecord fills with blanks.
  EXPECT_EQ(ReadFile(path), std::string("ab   ") + std::string(5, '\0') + "toolo");
}

TEST_F(ConsoleTest, NamesOutsideAsciiOpenByTheirUtf8Names) {
  WriteFile(dir.File("M\xC3\x9CLLER.DAT"), "line\r\n");  // MÜLLER.DAT on disk
  console.OpenTextInput(3, dir.File("M\x9ALLER.DAT"));   // and in code page 437
  std::string line;
  console.ReadLine(3, line);
  console.Close(3);
  EXPECT_EQ(line, "line");
}

TEST_F(ConsoleTest, PrinterPositionCountsPrintableBytesOnly) {
  // The literal is split because E is a hex digit and would otherwise become part of the \x1B
  // escape.
  console.PrinterWrite(
      "\x1B"
      "EUnit:A101");  // ESC E takes no column
  // Positions count from 1, so the nine characters of "Unit:A101" leave the next one at column 10.
  EXPECT_EQ(console.PrinterPosition(), 10);
  console.PrinterTabTo(20);
  EXPECT_EQ(console.PrinterPosition(), 20);
  console.PrinterWrite(
      "\x0E"
      "x");
  EXPECT_EQ(console.PrinterPosition(), 21);
  console.PrinterTabTo(7);  // already right of 7: a line end and six blanks
  EXPECT_EQ(console.PrinterPosition(), 7);
  console.PrinterSendBlanks(3);
  console.PrinterLineEnd();
  EXPECT_EQ(console.PrinterPosition(), 1);
  console.PrinterTabTo(1);  // at the column already: nothing to send
  // The ten blanks are the move from column 10 to 20. The six follow the line end on the way to
  // column 7, and the last three come from PrinterSendBlanks.
  EXPECT_EQ(backend.Printed(), std::string("\x1B"
                                           "EUnit:A101") +
                                   std::string(10, ' ') +
                                   "\x0E"
                                   "x\r\n" +
                                   std::string(6, ' ') + "   \r\n");
}

// A line end puts the print position back to column 1 whatever came before it: an ESC at
// the end of a text does not take the CR of the line end as its second byte.
TEST_F(ConsoleTest, LineEndAfterAnEscapeStillStartsTheLineAtColumnOne) {
  for (const char* line_end : {"\r\n", "\r"}) {
    // For "\r" the index 1 reads the terminating zero, so the test is valid for both strings.
    SCOPED_TRACE(line_end[1] == '\n' ? "CR LF" : "CR");
    // Text and line end go out in a single write, so the CR comes directly after the ESC.
    console.PrinterWrite(std::string("text ending in ESC\x1B") + line_end);
    EXPECT_EQ(console.PrinterPosition(), 1);
    console.PrinterWrite(
        "\x1B"
        "EUnit:A2");  // the ESC's letter takes no column again
    EXPECT_EQ(console.PrinterPosition(), 8);
    console.PrinterLineEnd();
  }
}

TEST_F(ConsoleTest, AFailedPrinterOutputIsSentAgainWhole) {
  ScriptedHandler handler(console, {Recovery::kRetry, Recovery::kRetry});
  console.InstallErrorHandler(&handler);
  console.PrinterWrite("abc");
  // The next two outputs fail. "abc" ends at column 4, so the tab sends six blanks; they fail
  // twice and go out on the third try, once and complete. Then "x" moves the position from 10 to
  // 11.
  backend.FailPrinter(2, kOutOfPaper);
  console.PrinterTabTo(10);
  console.PrinterWrite("x");
  EXPECT_EQ(backend.Printed(), "abc" + std::string(6, ' ') + "x");
  EXPECT_EQ(console.PrinterPosition(), 11);
  EXPECT_EQ(handler.seen, (std::vector<std::pair<int, int>>{{27, 0}, {27, 0}}));
}

TEST_F(ConsoleTest, APrintJobEndsOnceWhateverWayTheRunLeaves) {
  console.PrinterEndJob();  // nothing sent: no job to end
  EXPECT_EQ(backend.PrinterJobsEnded(), 0);
  console.PrinterWrite("page");
  console.PrinterEndJob();
  console.PrinterEndJob();  // a second way out of the same run
  // The second call finds no output since the last job ended, so the count stays at 1.
  EXPECT_EQ(backend.PrinterJobsEnded(), 1);
  // A job whose only output failed and was skipped was still begun.
  SkippingHandler handler;
  console.InstallErrorHandler(&handler);
  backend.FailPrinter(1, kDeviceFault);
  console.PrinterWrite("lost");
  console.PrinterEndJob();
  EXPECT_EQ(backend.PrinterJobsEnded(), 2);
}

TEST_F(ConsoleTest, ScreenTabToMovesToANewLineWhenPastTheColumn) {
  console.MoveCursor(2, 1);
  console.Write("Unit:A101 Phone");
  // The 15 characters leave the cursor at column 16, right of 7, so the tab goes to row 3. After
  // "T" it stands at 8, and the tab to 12 stays on that row.
  console.ScreenTabTo(7);
  console.Write("T");
  EXPECT_EQ(console.CursorRow(), 3);
  EXPECT_EQ(console.Screen().RowText(3).substr(0, 7), "      T");
  console.ScreenTabTo(12);
  console.Write("U");
  EXPECT_EQ(console.Screen().RowText(3).substr(0, 12), "      T    U");
}

TEST_F(ConsoleTest, AMissingProgramIsError53AndTheProgramGoesOn) {
  ScriptedHandler handler(console, {Recovery::kSkip});
  console.InstallErrorHandler(&handler);
  console.SetLine(5060);
  console.HandOff("MENU.EXE");
  EXPECT_EQ(handler.seen, (std::vector<std::pair<int, int>>{{53, 5060}}));
  backend.InstallProgram("MENU.EXE");
  // With the program installed the same call does not return but leaves by exception. The earlier
  // failed attempt is not in the list of hand-offs.
  EXPECT_THROW(console.HandOff("MENU.EXE"), HandedOff);
  EXPECT_EQ(backend.HandOffs(), std::vector<std::string>{"MENU.EXE"});
}

TEST(HeadlessKeys, ScriptedKeysComeOnlyWhenTheProgramWaits) {
  HeadlessBackend backend;
  Console console(backend);
  backend.Script({"a", ExtendedKey(kScanF10)});
  backend.TypeAhead("z");
  EXPECT_EQ(console.ReadKey(), "z");
  // ReadKey does not wait: with the typed-ahead "z" used up it gives an empty string, although two
  // scripted keys are left for WaitKey.
  EXPECT_EQ(console.ReadKey(), "");
  EXPECT_EQ(console.WaitKey(), "a");
  EXPECT_EQ(console.WaitKey(), ExtendedKey(68));
  // Waiting with the script used up throws instead of blocking, so a test that asks for too many
  // keys ends.
  EXPECT_THROW(console.WaitKey(), ScriptExhausted);
}

}  // namespace
}  // namespace unitprof
