// ./demo as a new user runs it: it names units to try, starts the suite, and when the suite
// is left names the PDFs printed in that visit (none on a visit that printed nothing).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tmux_session.h"

namespace unitprof {
namespace {

namespace fs = std::filesystem;
using testing::TmuxOptions;
using testing::TmuxSession;

// A copy of the script in a fresh folder whose build/ is the build tree, so that its demo
// suites go into that folder and the sources are left alone.
struct DemoFolder {
  DemoFolder() {
    char pattern[] = "/tmp/unitprof-demo-XXXXXX";
    folder = mkdtemp(pattern);
    fs::copy_file(DEMO_SCRIPT, folder + "/demo");
    fs::create_directory_symlink(BUILD_FOLDER, folder + "/build");
  }
  ~DemoFolder() { fs::remove_all(folder); }
  std::string folder;
};

// The PDFs named under "Printed in this visit:".
std::vector<std::string> PrintedPdfs(const std::string& screen) {
  std::vector<std::string> paths;
  const std::regex line(R"(\n  (/\S+\.pdf))");
  for (auto it = std::sregex_iterator(screen.begin(), screen.end(), line);
       it != std::sregex_iterator(); ++it) {
    paths.push_back((*it)[1]);
  }
  return paths;
}

TEST(DemoScript, NamesUnitsToTryAndThePdfsOfTheVisit) {
  DemoFolder demo;
  // Wide enough that no path is wrapped.
  const TmuxOptions options{
      .width = 200, .env = {{"SUITE_SOUND", "off"}}, .directory = demo.folder};
  {
    TmuxSession tmux({"sh", "-c", "./demo; echo \"demo-exit=$?\"; sleep 60"}, options);
    ASSERT_TRUE(tmux.ok());
    ASSERT_TRUE(tmux.WaitForText("Press Enter to start", 60)) << tmux.Screen();
    const std::string start = tmux.Screen();
    for (const char* unit : {"A101", "A103", "B101", "SHOP2", "GARAGE1"}) {
      EXPECT_NE(start.find("  " + std::string(unit) + " "), std::string::npos) << unit << start;
    }
    EXPECT_NE(start.find("Or press F2 (or the down arrow) at the number entry"), std::string::npos)
        << start;
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitForText("Profile Menu")) << tmux.Screen();
    // The number entry names the finder's key; the finder finds the demo's cafe.
    tmux.SendKeys({"1"});
    ASSERT_TRUE(tmux.WaitForText("Press F2 or ↓ to search by name or text.")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitForCursor(10)) << tmux.Screen();
    tmux.SendKeys({"F2"});
    ASSERT_TRUE(tmux.WaitForText("Unit finder")) << tmux.Screen();
    tmux.SendText("cafe");
    ASSERT_TRUE(tmux.WaitForText("B204    Café Nero Ltd")) << tmux.Screen();
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitForText("Enter Unit number:")) << tmux.Screen();
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitForText("Profile Menu")) << tmux.Screen();
    // A print run of the first field: a PDF in REPORTS/.
    tmux.SendKeys({"2"});
    ASSERT_TRUE(tmux.WaitForText("select each field")) << tmux.Screen();
    // Each field's edit drops the keys typed before it began: keys wait for its cursor.
    ASSERT_TRUE(tmux.WaitForCursorOn("Keys issued --")) << tmux.Screen();
    tmux.SendKeys({"Y"});
    ASSERT_TRUE(tmux.WaitForText("YES")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitForCursorOn("Parking bay --")) << tmux.Screen();
    tmux.SendKeys({"F10"});
    ASSERT_TRUE(tmux.WaitForText("Prepare the printer")) << tmux.Screen();
    tmux.SendKeys({"Space"});
    ASSERT_TRUE(tmux.WaitUntil([](const std::string& screen) {
      return screen.find("Profile Menu") != std::string::npos &&
             screen.find("Prepare the printer") == std::string::npos;
    })) << tmux.Screen();
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitForText("P - Unit profiles")) << tmux.Screen();
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitForText("demo-exit=0")) << tmux.ScreenAndHistory();
    const std::string end = tmux.ScreenAndHistory();
    EXPECT_NE(end.find("Printed in this visit:\n"), std::string::npos) << end;
    const std::vector<std::string> pdfs = PrintedPdfs(end);
    ASSERT_EQ(pdfs.size(), 1u) << end;
    EXPECT_TRUE(fs::is_regular_file(pdfs[0])) << pdfs[0];
    EXPECT_EQ(pdfs[0].rfind(fs::canonical(demo.folder).string() + "/demo-suites/", 0), 0u)
        << pdfs[0];
    EXPECT_NE(pdfs[0].find("/REPORTS/REPORT-"), std::string::npos) << pdfs[0];
  }
  // Again on the same suite, printing nothing: the earlier PDF is not this visit's.
  TmuxSession tmux({"sh", "-c", "./demo --reuse; echo \"demo-exit=$?\"; sleep 60"}, options);
  ASSERT_TRUE(tmux.ok());
  ASSERT_TRUE(tmux.WaitForText("Press Enter to start", 60)) << tmux.Screen();
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("Profile Menu")) << tmux.Screen();
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitForText("P - Unit profiles")) << tmux.Screen();
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitForText("demo-exit=0")) << tmux.ScreenAndHistory();
  const std::string end = tmux.ScreenAndHistory();
  EXPECT_NE(end.find("Nothing was printed in this visit."), std::string::npos) << end;
  EXPECT_TRUE(PrintedPdfs(end).empty()) << end;
}

}  // namespace
}  // namespace unitprof
