// Fuzzes the captions reader: the seven captions loaded from any UPROF.DAT are the file's
// first seven lines as a plain line splitter finds them, and a caption the file lacks keeps
// what it was.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/console.h"
#include "frame/files.h"
#include "frame/headless_backend.h"
#include "frame/program.h"
#include "frame/run_error.h"
#include "frame/suite_context.h"
#include "fuzz_check.h"
#include "profiles/field_labels.h"
#include "scratch_folder.h"

namespace unitprof::fuzz {
namespace {

// The file's bytes from the input: 0xFF n c stands for n x 300 copies of byte c (lines long
// enough to be cut, files longer than one read), 0xFF 0 for 0xFF itself.
std::string Expanded(std::string_view input) {
  std::string bytes;
  for (size_t i = 0; i < input.size(); ++i) {
    if (input[i] != '\xFF' || i + 1 >= input.size()) {
      bytes += input[i];
    } else if (input[i + 1] == '\0') {
      bytes += '\xFF';
      i += 1;
    } else {
      const auto count = static_cast<unsigned char>(input[i + 1]) * size_t{300};
      bytes.append(count, i + 2 < input.size() ? input[i + 2] : 'x');
      i += 2;
    }
  }
  return bytes;
}

// The reference: a line ends at each LF, one CR before it is dropped, text after the last LF
// is a line too, and a line is cut to the longest a text file gives.
std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    std::string line(bytes.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
    lines.push_back(std::move(line));
    start = next;
  }
  return lines;
}

// Reading past the end is skipped, as the program's trap skips it; any other error fails.
class PastEndSkipped : public ErrorHandler {
 public:
  Recovery Handle(int error, int line) override {
    FUZZ_CHECK(error == kInputPastEnd,
               "error " + std::to_string(error) + " in line " + std::to_string(line));
    return Recovery::kSkip;
  }
};

}  // namespace
}  // namespace unitprof::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace unitprof;
  using namespace unitprof::fuzz;
  const std::string bytes = Expanded(std::string_view(reinterpret_cast<const char*>(data), size));
  SuiteContext context;
  context.DataPath = ScratchFolder::Fresh();
  WriteWholeFile(context.DataPath + kLabelsFileName, bytes);

  HeadlessBackend backend;
  Console console(backend);
  PastEndSkipped handler;
  console.InstallErrorHandler(&handler);
  Program program(console, context);
  for (int i = 1; i <= kLabelCount; ++i) program.FieldLabels[i] = "as before " + std::to_string(i);
  LoadFieldLabels(program);

  const std::vector<std::string> lines = SplitLines(bytes);
  for (int i = 1; i <= kLabelCount; ++i) {
    const std::string expected =
        i <= static_cast<int>(lines.size()) ? lines[i - 1] : "as before " + std::to_string(i);
    FUZZ_CHECK(program.FieldLabels[i] == expected,
               "caption " + std::to_string(i) + " \"" +
                   Escaped(program.FieldLabels[i]).substr(0, 200) + "\", the splitter's \"" +
                   Escaped(expected).substr(0, 200) + "\" (file \"" +
                   Escaped(bytes).substr(0, 400) + "\")");
  }
  FUZZ_CHECK(!console.IsOpen(kLabelsChannel), "the captions file was left open");
  return 0;
}
