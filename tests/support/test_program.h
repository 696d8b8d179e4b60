// Test support: a program state over the headless backend, a sample context, a temp folder.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "frame/console.h"
#include "frame/headless_backend.h"
#include "frame/program.h"
#include "frame/suite_context.h"

namespace unitprof::testing {

// A fresh folder under the system's temp folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder, as a string.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A context with distinct colours (so a dump shows which one was used), a 4-letter
// UnitNoun ("Unit"), three units and an empty DataPath.
SuiteContext SampleContext();

// The whole program state over a headless backend, with a sample context whose DataPath
// is a fresh temp folder (with its trailing separator).
struct TestProgram {
  TestProgram();
  TempDir data;
  HeadlessBackend backend;
  Console console{backend};
  SuiteContext context;
  Program program{console, context};
};

// Notes each error with its line and goes on after it.
class SkippingHandler : public ErrorHandler {
 public:
  Recovery Handle(int error, int line) override {
    seen.emplace_back(error, line);
    return Recovery::kSkip;
  }
  std::vector<std::pair<int, int>> seen;
};

// `text` cut or padded with blanks to `width`, as a fixed-width field holds it.
std::string Padded(const std::string& text, size_t width);

// Writes `bytes` to `path`, replacing what was there.
void WriteFile(const std::string& path, const std::string& bytes);
// The bytes of `path` ("" when it does not exist).
std::string ReadFile(const std::string& path);

}  // namespace unitprof::testing
