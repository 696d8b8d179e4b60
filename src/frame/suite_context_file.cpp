// Reading the context file: Key=Value lines, escapes, code page 437, and the checks of its values.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "frame/cp437.h"
#include "frame/suite_context.h"

namespace unitprof {
namespace {

constexpr int kMaxUnits = 900;
constexpr size_t kMaxContextBytes = 1 << 20;
constexpr int kMaxRecordLength = 32767;
constexpr int kMinOccupantFields = 7;  // entries 1 to 7 are read by the review screen
constexpr int kPackedDateWidth = 3;
constexpr std::string_view kUnitNumbersPrefix = "UnitNumbers.";

// Thrown at the first problem in the file, with the whole message naming where it is.
struct BadInput {
  std::string message;
};

// The keys this program reads, and what kind of value each one holds.
enum class Kind { kText, kPath, kColor, kCursorLine, kUnitCount, kLayout, kFieldNumber };

struct KeySpec {
  std::string_view name;
  Kind kind;
};

constexpr KeySpec kKeys[] = {
    {"AsOfDate", Kind::kText},
    {"TitleLine1", Kind::kText},
    {"TitleLine2", Kind::kText},
    {"OccupantNoun", Kind::kText},
    {"UnitNoun", Kind::kText},
    {"TermNoun", Kind::kText},
    {"DataPath", Kind::kPath},
    {"EnterKeyName", Kind::kText},
    {"ColorAccentBack", Kind::kColor},
    {"ColorFrame", Kind::kColor},
    {"ColorHeading", Kind::kColor},
    {"ColorLabel", Kind::kColor},
    {"ColorText", Kind::kColor},
    {"ColorTitle", Kind::kColor},
    {"ColorNotice", Kind::kColor},
    {"ColorItem", Kind::kColor},
    {"ColorErrorBack", Kind::kColor},
    {"CursorTopOverwrite", Kind::kCursorLine},
    {"CursorBottom", Kind::kCursorLine},
    {"CursorTopInsert", Kind::kCursorLine},
    {"UnitCount", Kind::kUnitCount},
    {"OccupantFile", Kind::kPath},
    {"OccupantLayout", Kind::kLayout},
    {"TermFile", Kind::kPath},
    {"TermLayout", Kind::kLayout},
    {"TermStartField", Kind::kFieldNumber},
    {"TermEndField", Kind::kFieldNumber},
};

const KeySpec* FindKey(std::string_view name) {
  for (const KeySpec& rule : kKeys) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

// The length of the well-formed UTF-8 sequence at `offset` of `text` and its character, or
// 0 for a malformed one (a stray byte, a cut sequence, an overlong form, a surrogate).
size_t Utf8Sequence(std::string_view text, size_t offset, char32_t& ch) {
  const auto lead = static_cast<unsigned char>(text[offset]);
  const size_t extra = (lead & 0xE0) == 0xC0   ? 1
                       : (lead & 0xF0) == 0xE0 ? 2
                       : (lead & 0xF8) == 0xF0 ? 3
                                               : 0;
  if (extra == 0 || offset + extra >= text.size()) return 0;
  ch = lead & (0x3F >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[offset + k]);
    if ((next & 0xC0) != 0x80) return 0;
    ch = (ch << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (ch < kSmallest[extra] || (ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) return 0;
  return extra + 1;
}

// A character that shows as itself: no control character (C0, DEL, C1) and none of the
// invisible ones that turn or hide the text around them (direction marks and overrides).
bool IsPrintable(char32_t ch) {
  if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return false;
  return !((ch >= 0x200B && ch <= 0x200F) || (ch >= 0x2028 && ch <= 0x202E) ||
           (ch >= 0x2060 && ch <= 0x206F) || ch == 0xFEFF || (ch >= 0xFFF9 && ch <= 0xFFFB));
}

// A key or a value excerpt shown inside a message: cut to 40 bytes, and every byte that is
// not a printable character as \xNN, so that nothing read from the file can reach the
// user's terminal as a control sequence.
std::string Shown(std::string_view text) {
  constexpr size_t kShownLength = 40;
  const std::string_view excerpt = text.substr(0, kShownLength);
  std::string shown;
  for (size_t i = 0; i < excerpt.size();) {
    const auto byte = static_cast<unsigned char>(excerpt[i]);
    char32_t ch = 0;
    const size_t length = byte < 0x80 ? 1 : Utf8Sequence(excerpt, i, ch);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += excerpt[i];
    } else if (byte >= 0x80 && length > 0 && IsPrintable(ch)) {
      shown += excerpt.substr(i, length);
      i += length;
      continue;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      shown += code;
    }
    ++i;
  }
  if (text.size() > kShownLength) shown += "...";
  return shown;
}

// Where a problem is, as the start of its message; the key as an excerpt, like a value.
std::string Where(const std::string& path, int line, std::string_view key) {
  return path + ", line " + std::to_string(line) + ", key " + Shown(key) + ": ";
}

// Why UTF-8 `text` stops converting at `offset` (byte `position` of the whole value): a
// malformed sequence, or a character that code page 437 lacks, named by its code point.
std::string WhyNotCp437(std::string_view text, size_t offset, size_t position) {
  char32_t ch = 0;
  const size_t length = Utf8Sequence(text, offset, ch);
  if (length == 0) {
    return "malformed UTF-8 at byte " + std::to_string(position + 1) + " of the value";
  }
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
  // A character that does not show as itself is named by its number only.
  if (!IsPrintable(ch)) return std::string("the character ") + code + " has no code page 437 form";
  return "the character " + std::string(text.substr(offset, length)) + " (" + code +
         ") has no code page 437 form";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value as code page 437 bytes: UTF-8 text converted, \xNN the byte NN, \\ a backslash.
std::string DecodeValue(std::string_view raw, const std::string& where) {
  std::string decoded;
  std::string literal;  // UTF-8 text since the last escape
  size_t literal_start = 0;
  auto flush = [&] {
    std::string converted;
    size_t bad = 0;
    if (!Utf8ToCp437(literal, converted, bad)) {
      throw BadInput{where + WhyNotCp437(literal, bad, literal_start + bad)};
    }
    decoded += converted;
    literal.clear();
  };
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      if (literal.empty()) literal_start = i;
      literal += raw[i];
      continue;
    }
    flush();
    if (i + 1 < raw.size() && raw[i + 1] == '\\') {
      decoded += '\\';
      i += 1;
    } else if (i + 3 < raw.size() && raw[i + 1] == 'x' && HexDigit(raw[i + 2]) >= 0 &&
               HexDigit(raw[i + 3]) >= 0) {
      decoded += static_cast<char>(HexDigit(raw[i + 2]) * 16 + HexDigit(raw[i + 3]));
      i += 3;
    } else {
      const size_t shown = i + 1 < raw.size() && raw[i + 1] == 'x' ? 4 : 2;
      throw BadInput{where + "bad escape \"" + Shown(raw.substr(i, shown)) + "\" at character " +
                     std::to_string(i + 1) +
                     " of the value (a backslash starts \\xNN, two hex digits, or \\\\)"};
    }
  }
  flush();
  return decoded;
}

// A whole number written as an optional minus and digits, nothing else.
std::optional<long> WholeNumber(std::string_view text) {
  size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  if (i == text.size() || text.size() - i > 6) return std::nullopt;
  long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return text[0] == '-' ? -value : value;
}

int16_t Number(const std::string& value, const std::string& where, long low, long high,
               const std::string& what) {
  const auto number = WholeNumber(value);
  if (!number || *number < -32768 || *number > 32767) {
    throw BadInput{where + "\"" + Shown(value) + "\" is not a number (a whole number, " +
                   std::to_string(low) + " to " + std::to_string(high) + ")"};
  }
  if (*number < low || *number > high) {
    throw BadInput{where + std::to_string(*number) + " is outside " + std::to_string(low) + ".." +
                   std::to_string(high) + " (" + what + ")"};
  }
  return static_cast<int16_t>(*number);
}

// Comma-separated field widths, each above 0, their sum a record length.
std::vector<int> Layout(const std::string& value, const std::string& where) {
  std::vector<int> widths;
  long total = 0;
  size_t start = 0;
  for (;;) {
    const size_t comma = value.find(',', start);
    const std::string piece =
        value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const auto width = WholeNumber(piece);
    if (!width || *width < 1) {
      throw BadInput{where + "\"" + Shown(piece) + "\" (field " +
                     std::to_string(widths.size() + 1) +
                     ") is not a field width (widths are whole numbers above 0, separated by "
                     "commas without blanks)"};
    }
    total += *width;
    if (total > kMaxRecordLength) {
      throw BadInput{where + "the widths add up to more than " + std::to_string(kMaxRecordLength) +
                     " bytes, the longest record"};
    }
    widths.push_back(static_cast<int>(*width));
    if (comma == std::string::npos) return widths;
    start = comma + 1;
  }
}

// The entry number of a UnitNumbers.N key, 1 to 900 written without leading zeros.
int UnitEntry(std::string_view key, const std::string& where) {
  const std::string_view digits = key.substr(kUnitNumbersPrefix.size());
  const auto number = WholeNumber(digits);
  if (digits.empty() || digits[0] == '0' || digits[0] == '-' || !number || *number > kMaxUnits) {
    throw BadInput{where + "UnitNumbers entries are UnitNumbers.1 to UnitNumbers.900"};
  }
  return static_cast<int>(*number);
}

int16_t* NumberSlot(SuiteContext& context, std::string_view name) {
  if (name == "ColorAccentBack") return &context.ColorAccentBack;
  if (name == "ColorFrame") return &context.ColorFrame;
  if (name == "ColorHeading") return &context.ColorHeading;
  if (name == "ColorLabel") return &context.ColorLabel;
  if (name == "ColorText") return &context.ColorText;
  if (name == "ColorTitle") return &context.ColorTitle;
  if (name == "ColorNotice") return &context.ColorNotice;
  if (name == "ColorItem") return &context.ColorItem;
  if (name == "ColorErrorBack") return &context.ColorErrorBack;
  if (name == "CursorTopOverwrite") return &context.CursorTopOverwrite;
  if (name == "CursorBottom") return &context.CursorBottom;
  if (name == "CursorTopInsert") return &context.CursorTopInsert;
  if (name == "UnitCount") return &context.UnitCount;
  return nullptr;
}

std::string* TextSlot(SuiteContext& context, std::string_view name) {
  if (name == "AsOfDate") return &context.AsOfDate;
  if (name == "TitleLine1") return &context.TitleLine1;
  if (name == "TitleLine2") return &context.TitleLine2;
  if (name == "OccupantNoun") return &context.OccupantNoun;
  if (name == "UnitNoun") return &context.UnitNoun;
  if (name == "TermNoun") return &context.TermNoun;
  if (name == "DataPath") return &context.DataPath;
  if (name == "EnterKeyName") return &context.EnterKeyName;
  if (name == "OccupantFile") return &context.OccupantFile;
  if (name == "TermFile") return &context.TermFile;
  return nullptr;
}

void StoreValue(SuiteContext& context, const KeySpec& rule, const std::string& value,
                const std::string& where) {
  switch (rule.kind) {
    case Kind::kText:
      *TextSlot(context, rule.name) = value;
      break;
    case Kind::kPath:
      // A NUL would end the name there: two keys could name one file, or a name another.
      if (value.find('\0') != std::string::npos) {
        throw BadInput{where + "a NUL byte (\\x00) cannot be part of a path"};
      }
      *TextSlot(context, rule.name) = value;
      break;
    case Kind::kColor:
      *NumberSlot(context, rule.name) = Number(value, where, 0, 15, "colours are 0 to 15");
      break;
    case Kind::kCursorLine:
      *NumberSlot(context, rule.name) =
          Number(value, where, 0, 31, "cursor scan lines are 0 to 31");
      break;
    case Kind::kUnitCount:
      *NumberSlot(context, rule.name) = Number(value, where, 0, kMaxUnits, "the number of units");
      break;
    case Kind::kLayout:
      if (rule.name == "OccupantLayout") {
        context.OccupantLayout = Layout(value, where);
        if (context.OccupantLayout.size() < kMinOccupantFields) {
          throw BadInput{where + "the occupant record needs at least " +
                         std::to_string(kMinOccupantFields) + " fields, this layout has " +
                         std::to_string(context.OccupantLayout.size())};
        }
      } else {
        context.TermLayout = Layout(value, where);
      }
      break;
    case Kind::kFieldNumber: {
      const int16_t field = Number(value, where, 1, 32767, "a field number of TermLayout");
      (rule.name == "TermStartField" ? context.TermStartField : context.TermEndField) = field;
      break;
    }
  }
}

// A term field number must name a 3-byte field of TermLayout.
void CheckTermField(const SuiteContext& context, int field, const std::string& where) {
  const int count = static_cast<int>(context.TermLayout.size());
  if (field > count) {
    throw BadInput{where + "field " + std::to_string(field) + " is outside TermLayout, which has " +
                   std::to_string(count) + (count == 1 ? " field" : " fields")};
  }
  const int width = context.TermLayout[field - 1];
  if (width != kPackedDateWidth) {
    throw BadInput{where + "field " + std::to_string(field) + " of TermLayout is " +
                   std::to_string(width) + " wide; a packed date is 3 bytes"};
  }
}

// Reads the context file: a regular file of at most kMaxContextBytes, opened without
// blocking, so that a FIFO, a device or a runaway file gives a message instead of a hang.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  const std::string cannot = path + ": cannot read the context file: ";
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = cannot + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = cannot + (S_ISDIR(info.st_mode) ? std::strerror(EISDIR)
                                            : "it is not a regular file (a FIFO, a device or a "
                                              "socket)");
    ::close(fd);
    return false;
  }
  // One byte more than the limit tells a file that is too long, however it grows. Read in
  // pieces: a buffer of the limit's size, zeroed, would cost the start-up a megabyte of
  // memory and a millisecond.
  bytes.clear();
  char piece[16384];
  while (bytes.size() <= kMaxContextBytes) {
    const size_t wanted = std::min(sizeof piece, kMaxContextBytes + 1 - bytes.size());
    const ssize_t n = ::read(fd, piece, wanted);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = cannot + std::strerror(errno);
      ::close(fd);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    bytes.append(piece, static_cast<size_t>(n));
  }
  ::close(fd);
  const size_t got = bytes.size();
  if (got > kMaxContextBytes) {
    error = path + ": the context file is larger than " + std::to_string(kMaxContextBytes) +
            " bytes (1 MB), far more than a suite's settings take";
    bytes.clear();
    return false;
  }
  return true;
}

void ParseContext(const std::string& path, const std::string& bytes, SuiteContext& context) {
  std::map<std::string, int, std::less<>> first_line;  // every key seen, with its line
  int line_number = 0;
  // A byte-order mark that some editors put at the start of a UTF-8 file is no text.
  size_t start = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + start, end - start);
    start = end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a CR LF line end
    if (line.empty() || line[0] == '#') continue;

    const size_t equals = line.find('=');
    const std::string at_line = path + ", line " + std::to_string(line_number) + ": ";
    if (equals == std::string_view::npos) {
      throw BadInput{at_line + "\"" + Shown(line) + "\" has no '=' (each line is Key=Value)"};
    }
    const std::string key(line.substr(0, equals));
    if (key.empty()) throw BadInput{at_line + "the key before '=' is empty"};
    const std::string where = Where(path, line_number, key);
    const auto [seen, is_new] = first_line.emplace(key, line_number);
    if (!is_new) {
      throw BadInput{where + "given twice (first on line " + std::to_string(seen->second) + ")"};
    }
    const std::string_view raw = line.substr(equals + 1);

    if (key.starts_with(kUnitNumbersPrefix)) {
      const int entry = UnitEntry(key, where);
      context.UnitNumbers[entry] = DecodeValue(raw, where);
    } else if (const KeySpec* rule = FindKey(key)) {
      StoreValue(context, *rule, DecodeValue(raw, where), where);
    }
    // Any other key is another program's value: the file keeps it for them.
  }

  for (const KeySpec& rule : kKeys) {
    if (first_line.find(rule.name) == first_line.end()) {
      throw BadInput{path + ": the key " + std::string(rule.name) +
                     " is missing (every setting of the suite must be given)"};
    }
  }
  CheckTermField(context, context.TermStartField,
                 Where(path, first_line.find("TermStartField")->second, "TermStartField"));
  CheckTermField(context, context.TermEndField,
                 Where(path, first_line.find("TermEndField")->second, "TermEndField"));
}

}  // namespace

bool LoadSuiteContext(const std::string& path, SuiteContext& context, std::string& error) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;
  SuiteContext loaded;
  try {
    ParseContext(path, bytes, loaded);
  } catch (const BadInput& bad) {
    error = bad.message;
    return false;
  }
  loaded.OccupantFields.assign(loaded.OccupantLayout.size() + 1, "");
  context = std::move(loaded);
  return true;
}

}  // namespace unitprof
