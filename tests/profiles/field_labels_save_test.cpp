// Saving the captions under faults: the n-th file operation of the save fails with each
// error the trap knows, the trap is answered as a user would, and UPROF.DAT is at every
// moment the old file or the new one whole, with no new file left lying beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/keys.h"
#include "frame/program_run.h"
#include "frame/startup.h"
#include "profiles/field_labels.h"
#include "profiles/profile_history.h"
#include "support/test_program.h"

namespace unitprof {
namespace {

using testing::ReadFile;
using testing::RecordingBackend;
using testing::TempDir;
using testing::WriteFile;

const std::string kF10 = ExtendedKey(kScanF10);
const std::string kCtrlEnd = ExtendedKey(kScanCtrlEnd);

const std::string kOldFile =
    "Field number 1\r\nField number 2\r\nField number 3\r\nField number 4\r\n"
    "Field number 5\r\nField number 6\r\nField number 7\r\n";
const std::string kNewFile =
    "Keys issued\r\nField number 2\r\nField number 3\r\nField number 4\r\n"
    "Field number 5\r\nField number 6\r\nField number 7\r\n";

// The names in a folder, but for the history of saves, which a save makes beside them.
std::set<std::string> NamesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  names.erase("UNITHIST.DAT");
  return names;
}

// The captions after the saves that the history of saves in `folder` holds, in order.
std::vector<std::string> SavedFirstCaptions(const std::filesystem::path& folder) {
  std::vector<std::string> saved;
  std::istringstream lines(ReadFile((folder / "UNITHIST.DAT").string()));
  for (std::string line; std::getline(lines, line);) {
    HistoryEntry entry;
    std::string why;
    EXPECT_TRUE(DecodeHistoryLine(line, entry, why)) << why;
    EXPECT_EQ(entry.kind, HistoryKind::kCaptions);
    EXPECT_EQ(entry.captions_before[1], "Field number 1");
    saved.push_back(entry.captions_after[1]);
  }
  return saved;
}

// The recording backend that makes the `nth` file operation after the first F10 fail with
// `error`, and notes UPROF.DAT as it stands at every key wait and pause.
class FaultingBackend : public RecordingBackend {
 public:
  FaultingBackend(std::string labels_path, int nth, int error)
      : labels_path_(std::move(labels_path)), nth_(nth), error_(error) {}

  std::string ReadKey(int timeout_ms) override {
    if (timeout_ms < 0) files_seen.push_back(ReadFile(labels_path_));
    std::string key = RecordingBackend::ReadKey(timeout_ms);
    if (key == kF10 && !armed_) {
      armed_ = true;
      Files().InjectFault(FileOp::kAny, nth_, error_);
    }
    return key;
  }
  void Pause(int seconds) override {
    files_seen.push_back(ReadFile(labels_path_));
    RecordingBackend::Pause(seconds);
  }

  std::vector<std::string> files_seen;  // UPROF.DAT at each key wait and pause

 private:
  std::string labels_path_;
  int nth_;
  int error_;
  bool armed_ = false;
};

// The program with UPROF.DAT holding the defaults; choice 3, caption 1 renamed, F10 with
// the n-th file operation from then on failing.
struct FaultedSave {
  FaultedSave(int nth, int error) : backend(data.File("UPROF.DAT"), nth, error) {
    context.DataPath = data.path().string() + "/";
    WriteFile(data.File("UPROF.DAT"), kOldFile);
    backend.InstallProgram("START.EXE");
  }
  // Runs `keys`; the program's name when it handed off, "" when it waits with no key left.
  std::string Run(const std::vector<std::string>& keys) {
    backend.Script(keys);
    try {
      RunProgram(program);
    } catch (const HandedOff& hand_off) {
      return hand_off.program;
    } catch (const ScriptExhausted&) {
    }
    return "";
  }
  // True when the trap showed a message on row 25 at some key wait or pause.
  bool Trapped() const {
    const std::string blank(ScreenBuffer::kColumns, ' ');
    for (const auto* shown : {&backend.waits, &backend.paused}) {
      for (const ScreenBuffer& screen : *shown) {
        if (screen.RowText(25) != blank) return true;
      }
    }
    return false;
  }

  TempDir data;
  FaultingBackend backend;
  Console console{backend};
  SuiteContext context = testing::SampleContext();
  Program program{console, context};
};

std::vector<std::string> RenameAndSave() {
  std::vector<std::string> keys = {"3", kCtrlEnd};
  for (char c : std::string("Keys issued")) keys.emplace_back(1, c);
  keys.push_back(kF10);
  return keys;
}

TEST(FieldLabelsSave, EveryFailingStepLeavesTheOldFileOrTheNewOneWhole) {
  struct Case {
    int error;
    std::vector<std::string> answer;  // the user's keys after the trap's message
    bool saved;                       // the save goes through after the answer
  };
  const std::vector<Case> cases = {
      {70, {"k"}, true},  // disk messages: a key, and the step is tried again
      {61, {"k"}, true},
      {71, {"k"}, true},
      {72, {"k"}, true},
      {53, {}, false},  // data-file message: the menu, the captions changed in memory only
      {75, {}, false},
      {76, {}, false},
      {57, {"k"}, false},  // any other error: the fatal message, a key, the restart
  };
  const std::set<std::string> program_files = {"UPROF.DAT", "UNITDS.DAT"};
  for (const Case& c : cases) {
    int nth = 1;
    for (;; ++nth) {
      SCOPED_TRACE("error " + std::to_string(c.error) + ", operation " + std::to_string(nth));
      FaultedSave run(nth, c.error);
      std::vector<std::string> keys = RenameAndSave();
      keys.insert(keys.end(), c.answer.begin(), c.answer.end());
      const std::string ended = run.Run(keys);
      for (const std::string& seen : run.backend.files_seen) {
        EXPECT_TRUE(seen == kOldFile || seen == kNewFile) << seen;
      }
      const std::string final_file = ReadFile(run.data.File("UPROF.DAT"));
      EXPECT_EQ(NamesIn(run.data.path()), program_files);
      // The new captions only with their entry in the history, written first; an entry
      // whose file was never put in place may stand without them.
      const std::vector<std::string> saved = SavedFirstCaptions(run.data.path());
      if (final_file == kNewFile) {
        EXPECT_FALSE(saved.empty());
      }
      for (const std::string& caption : saved) EXPECT_EQ(caption, "Keys issued");
      EXPECT_EQ(run.program.FieldLabels[1], "Keys issued");
      if (!run.Trapped()) {
        // The fault came after the last operation of the save: it went through.
        EXPECT_EQ(final_file, kNewFile);
        break;
      }
      if (c.saved) {
        EXPECT_EQ(final_file, kNewFile);
        EXPECT_EQ(ended, "");
      } else {
        EXPECT_TRUE(final_file == kOldFile || final_file == kNewFile);
        EXPECT_EQ(ended, c.error == 57 ? "START.EXE" : "");
        // Until the new file is closed, the old one stands.
        if (nth <= 1 + 7 + 1) {
          EXPECT_EQ(final_file, kOldFile);
        }
      }
      ASSERT_LT(nth, 40) << "the save never went through";
    }
    // Opening, seven lines, closing, and the steps of the replace within the closing.
    EXPECT_GT(nth, 1 + 7 + 1) << c.error;
  }
}

TEST(FieldLabelsSave, AfterASaveThatWentToTheMenuTheNextSaveWorks) {
  FaultedSave run(1, 75);
  std::vector<std::string> keys = RenameAndSave();
  keys.insert(keys.end(), {"3", kF10});
  EXPECT_EQ(run.Run(keys), "");
  ASSERT_EQ(run.backend.paused.size(), 1u);
  EXPECT_NE(run.backend.paused[0].RowText(25).find("Program cannot locate data file " +
                                                   run.data.File("UPROF.DAT") + "."),
            std::string::npos);
  EXPECT_EQ(ReadFile(run.data.File("UPROF.DAT")), kNewFile);
  EXPECT_EQ(NamesIn(run.data.path()), (std::set<std::string>{"UPROF.DAT", "UNITDS.DAT"}));
}

TEST(FieldLabelsSave, ADiskFullWhileALineIsWrittenIsTheDiskMessageOfLine2455) {
  // The third line's write: a key, and the same line is written again, once.
  struct LineNoting : ErrorHandler {
    Recovery Handle(int error, int line) override {
      seen.emplace_back(error, line);
      return Recovery::kRetry;
    }
    std::vector<std::pair<int, int>> seen;
  };
  testing::TestProgram test;
  LineNoting handler;
  test.console.InstallErrorHandler(&handler);
  WriteFile(test.data.File("UPROF.DAT"), kOldFile);
  test.program.FieldLabels = {"",
                              "Keys issued",
                              "Field number 2",
                              "Field number 3",
                              "Field number 4",
                              "Field number 5",
                              "Field number 6",
                              "Field number 7"};
  test.backend.Files().InjectFault(FileOp::kWrite, 3, 61);
  SaveFieldLabels(test.program);
  test.console.InstallErrorHandler(nullptr);
  EXPECT_EQ(handler.seen, (std::vector<std::pair<int, int>>{{61, 2455}}));
  EXPECT_EQ(ReadFile(test.data.File("UPROF.DAT")), kNewFile);
  EXPECT_EQ(test.program.DataFileName, test.data.File("UPROF.DAT"));
}

// Esc at the disk message gives the save up: the file stays as it was, and the captions are
// read from it again, so that no screen shows captions the file does not hold.
TEST(FieldLabelsSave, ASaveGivenUpAtTheDiskMessageReadsTheCaptionsAgain) {
  // After the lock, the old captions' reading (an opening, seven lines and the end) and the
  // history's append: then the opening, a line and the closing of the new file.
  for (const int nth : {12, 14, 20}) {
    SCOPED_TRACE("operation " + std::to_string(nth));
    FaultedSave run(nth, 61);
    std::vector<std::string> keys = RenameAndSave();
    keys.insert(keys.end(), {std::string(1, kEscape), "3"});
    EXPECT_EQ(run.Run(keys), "");
    ASSERT_TRUE(run.Trapped());
    EXPECT_EQ(ReadFile(run.data.File("UPROF.DAT")), kOldFile);
    EXPECT_EQ(run.program.FieldLabels[1], "Field number 1");
    // The set-up screen opened again shows the stored caption in both columns.
    const ScreenBuffer& screen = run.backend.waits.back();
    EXPECT_EQ(screen.RowText(6).substr(19, 14), "Field number 1");
    EXPECT_EQ(screen.RowText(6).substr(44, 14), "Field number 1");
    EXPECT_EQ(NamesIn(run.data.path()), (std::set<std::string>{"UPROF.DAT", "UNITDS.DAT"}));
  }
}

TEST(FieldLabelsSave, ADefaultFileThatCannotBeWrittenEndsTheProgramAndLeavesNothing) {
  // The file is missing; the trap writes the defaults and the fourth line fails while the
  // trap is at work, which ends the program.
  testing::ProgramRun run;
  run.backend.Files().InjectFault(FileOp::kWrite, 4, 61);
  EXPECT_THROW(run.Run(), UntrappedError);
  EXPECT_TRUE(std::filesystem::is_empty(run.data.path()));
}

}  // namespace
}  // namespace unitprof
