// Fuzzes the context file reader: whatever the file holds, only the reader's own message
// comes out, naming a line the file has and holding no control character; a context it
// takes holds values in their ranges.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/suite_context.h"
#include "fuzz_check.h"

namespace unitprof::fuzz {
namespace {

// The file's lines as the reader numbers them: each LF ends one, and text after the last
// LF is one more.
int LineCount(std::string_view bytes) {
  // A leading UTF-8 byte order mark is not counted as text, so a file of those three bytes alone
  // has no lines.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  int lines = 0;
  for (char c : bytes) lines += c == '\n';
  // "a\nb" gives one LF plus one for the unended text, so 2; "a\n" gives 1. An empty file gives 0,
  // so no line number in a message about it can pass CheckMessage.
  return lines + (!bytes.empty() && bytes.back() != '\n');
}

// Well-formed UTF-8 without control characters (C0, DEL, C1): safe to show on a terminal.
bool IsShowableText(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x20 || lead == 0x7F) return false;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The lead byte alone decides the length. 0 marks bytes that can start no character:
    // continuation bytes 0x80-0xBF, 0xC0 and 0xC1, which would only begin overlong forms, and 0xF5
    // and up.
    const size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                                                         : 0;
    if (length == 0 || i + length > text.size()) return false;
    // The shift keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For C2 85 that is 2, then 2 << 6 | 5 = 0x85, which the C1 test turns away.
    char32_t ch = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      ch = (ch << 6) | (next & 0x3F);
    }
    if (ch >= 0x80 && ch < 0xA0) return false;  // C1
    // Turns away overlong forms (E0 80 80 would be U+0000), values past U+10FFFF and surrogates.
    // Two-byte forms need no test here, as the lowest lead, C2, already starts at 0x80.
    if ((length == 3 && ch < 0x800) || (length == 4 && (ch < 0x10000 || ch > 0x10FFFF)) ||
        (ch >= 0xD800 && ch <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// The file as a file: an unnamed one in memory, opened by its /proc name.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) : fd_(memfd_create("context", MFD_CLOEXEC)) {
    FUZZ_CHECK(fd_ >= 0, "memfd_create");
    // One write may take fewer bytes than it is offered, so the loop goes on from where the last
    // one stopped. Empty input makes no call at all, which is why a result of 0 can count as a
    // failure.
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
      FUZZ_CHECK(put > 0, "write to the memory file");
      done += static_cast<size_t>(put);
    }
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  // Opening this name gives a new file description at offset 0, so the descriptor need not be
  // rewound after the writes. The name holds only while this object lives.
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

void CheckMessage(const std::string& path, std::string_view bytes, const std::string& error) {
  const std::string detail =
      "input \"" + Escaped(bytes) + "\"\n  message \"" + Escaped(error) + "\"";
  FUZZ_CHECK(error.starts_with(path + ", line ") || error.starts_with(path + ": the key "), detail);
  FUZZ_CHECK(IsShowableText(error), detail);
  if (!error.starts_with(path + ", line ")) return;
  // 7 is the length of ", line ", so the view starts at the first digit.
  const std::string_view number = std::string_view(error).substr(path.size() + 7);
  int line = 0;
  size_t digits = 0;
  // Stopping after nine digits keeps the value at 999999999 or less, which fits an int however
  // long the number in the message is.
  while (digits < number.size() && number[digits] >= '0' && number[digits] <= '9' && digits < 9)
    line = line * 10 + (number[digits++] - '0');
  FUZZ_CHECK(digits > 0 && line >= 1 && line <= LineCount(bytes), detail);
}

void CheckContext(const SuiteContext& context, std::string_view bytes) {
  const std::string detail = "input \"" + Escaped(bytes) + "\"";
  FUZZ_CHECK(context.UnitCount >= 0 && context.UnitCount <= 900, detail);
  for (int16_t value : {context.ColorAccentBack, context.ColorFrame, context.ColorHeading,
                        context.ColorLabel, context.ColorText, context.ColorTitle,
                        context.ColorNotice, context.ColorItem, context.ColorErrorBack}) {
    FUZZ_CHECK(value >= 0 && value <= 15, detail);
  }
  for (int16_t value :
       {context.CursorTopOverwrite, context.CursorBottom, context.CursorTopInsert}) {
    FUZZ_CHECK(value >= 0 && value <= 31, detail);
  }
  FUZZ_CHECK(context.OccupantLayout.size() >= 7, detail);
  FUZZ_CHECK(context.OccupantFields.size() == context.OccupantLayout.size() + 1, detail);
  // Each width has only a lower bound of its own, so the sum is kept in a long and bounded after
  // the loop.
  long total = 0;
  for (int width : context.OccupantLayout) {
    FUZZ_CHECK(width >= 1, detail);
    total += width;
  }
  FUZZ_CHECK(total <= 32767, detail);
  const int term_fields = static_cast<int>(context.TermLayout.size());
  // Fields count from 1, so field 1 is TermLayout[0]. The range test must come before the width
  // test, which indexes with the field; an empty TermLayout fails it for every field.
  for (int field : {context.TermStartField, context.TermEndField}) {
    FUZZ_CHECK(field >= 1 && field <= term_fields, detail);
    FUZZ_CHECK(context.TermLayout[field - 1] == 3, detail);
  }
  // A NUL inside a path would cut it short wherever it is passed on as a C string.
  for (const std::string* path : {&context.DataPath, &context.OccupantFile, &context.TermFile}) {
    FUZZ_CHECK(path->find('\0') == std::string::npos, detail);
  }
}

}  // namespace
}  // namespace unitprof::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace unitprof::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Must outlive the load, since the path is only a name for this object's descriptor.
  const MemoryFile file(bytes);
  const std::string path = file.Path();
  unitprof::SuiteContext context;
  std::string error;
  bool loaded = false;
  try {
    loaded = unitprof::LoadSuiteContext(path, context, error);
  } catch (...) {
    Fail("an exception escaped the reader", "input \"" + Escaped(bytes) + "\"");
  }
  // The context is looked at only after a successful load; after a refusal only the message
  // counts.
  if (loaded) {
    CheckContext(context, bytes);
  } else {
    CheckMessage(path, bytes, error);
  }
  return 0;
}
