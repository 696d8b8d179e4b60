// The PDF packer: cairo's objects parsed as they stream out and written compactly.
#include "pdf_drawing/pdf_packer.h"

#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "pdf_drawing/truetype_strip.h"

namespace unitprof {
namespace {

// Objects per object stream: enough for deflate to find the pages' likeness, few enough to
// keep little in memory.
constexpr size_t kObjectsPerStream = 200;

constexpr std::string_view kHeader = "%PDF-1.5\n%\xb5\xed\xae\xfb\n";

bool IsBlank(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool IsDelimiter(char c) {
  return c == '/' || c == '[' || c == ']' || c == '<' || c == '>' || c == '(' || c == ')' ||
         c == '{' || c == '}' || c == '%';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string Deflate(std::string_view bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

// The bytes `deflated` stands for; false when they are no zlib stream.
bool Inflate(std::string_view deflated, std::string& out) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  stream.avail_in = static_cast<uInt>(deflated.size());
  out.clear();
  char buffer[1 << 14];
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (result == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  inflateEnd(&stream);
  return result == Z_STREAM_END;
}

// The unsigned number at `text[at]`, moving `at` past it; -1 when there is none.
long ReadNumber(std::string_view text, size_t& at) {
  if (at >= text.size() || !IsDigit(text[at])) return -1;
  long value = 0;
  while (at < text.size() && IsDigit(text[at])) value = value * 10 + (text[at++] - '0');
  return value;
}

void SkipBlanks(std::string_view text, size_t& at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
}

// "N G R" at `at`: N, with `at` moved past the R; -1 (and `at` unmoved) when it is not one.
long ReadReference(std::string_view text, size_t& at) {
  size_t p = at;
  const long number = ReadNumber(text, p);
  if (number < 0 || p >= text.size() || !IsBlank(text[p])) return -1;
  SkipBlanks(text, p);
  if (ReadNumber(text, p) < 0 || p >= text.size() || !IsBlank(text[p])) return -1;
  SkipBlanks(text, p);
  if (p >= text.size() || text[p] != 'R') return -1;
  if (p + 1 < text.size() && !IsBlank(text[p + 1]) && !IsDelimiter(text[p + 1])) return -1;
  at = p + 1;
  return number;
}

}  // namespace

PdfPacker::Entry& PdfPacker::EntryOf(uint32_t number) {
  if (entries_.size() <= number) entries_.resize(number + 1);
  return entries_[number];
}

uint32_t PdfPacker::Renumber(uint32_t number) {
  if (numbers_.size() <= number) numbers_.resize(number + 1, 0);
  if (numbers_[number] == 0) numbers_[number] = next_number_++;
  return numbers_[number];
}

bool PdfPacker::Emit(std::string_view bytes) {
  if (failed_) return false;
  if (!sink_(bytes)) {
    failed_ = true;
    return false;
  }
  written_ += bytes.size();
  return true;
}

std::string PdfPacker::Compact(std::string_view text, long length, long font_length) {
  std::string out;
  out.reserve(text.size());
  bool blank = false;
  // A blank is kept only between two characters that would run together without it.
  auto put = [&](char c) {
    if (blank && !out.empty() && !IsDelimiter(out.back()) && !IsDelimiter(c)) out += ' ';
    blank = false;
    out += c;
  };
  size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (IsBlank(c)) {
      blank = true;
      ++at;
    } else if (c == '%') {  // a comment, to the end of its line
      while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
      blank = true;
    } else if (c == '(') {  // a string, as it is
      put('(');
      int depth = 1;
      ++at;
      while (at < text.size() && depth > 0) {
        const char s = text[at++];
        out += s;
        if (s == '\\' && at < text.size()) {
          out += text[at++];
        } else if (s == '(') {
          ++depth;
        } else if (s == ')') {
          --depth;
        }
      }
    } else if (c == '<' && at + 1 < text.size() && text[at + 1] == '<') {  // a dictionary
      put('<');
      out += '<';
      at += 2;
    } else if (c == '<') {  // a hex string
      put('<');
      ++at;
      while (at < text.size() && text[at] != '>') {
        if (!IsBlank(text[at])) out += text[at];
        ++at;
      }
      if (at < text.size()) out += text[at++];
    } else if (c == '/') {
      put('/');
      ++at;
      const size_t start = at;
      while (at < text.size() && !IsBlank(text[at]) && !IsDelimiter(text[at])) out += text[at++];
      const std::string_view name = text.substr(start, at - start);
      if (font_length >= 0 && name == "Length1") {
        size_t p = at;
        SkipBlanks(text, p);
        ReadNumber(text, p);
        at = p;
        out += ' ';
        out += std::to_string(font_length);
      } else if (length >= 0 && name == "Length") {
        // The stream's length, direct; an indirect one's object is dropped when it comes.
        size_t p = at;
        SkipBlanks(text, p);
        const long reference = ReadReference(text, p);
        if (reference >= 0) {
          if (dropped_.size() <= static_cast<size_t>(reference)) dropped_.resize(reference + 1);
          dropped_[reference] = true;
        } else {
          ReadNumber(text, p);
        }
        at = p;
        out += ' ';
        out += std::to_string(length);
      }
    } else if (IsDigit(c)) {
      size_t p = at;
      const long reference = ReadReference(text, p);
      if (reference >= 0) {
        const std::string renumbered = std::to_string(Renumber(static_cast<uint32_t>(reference)));
        for (char d : renumbered) put(d);
        out += " 0 R";
        at = p;
      } else {
        while (at < text.size() && !IsBlank(text[at]) && !IsDelimiter(text[at])) put(text[at++]);
      }
    } else {
      put(c);
      ++at;
    }
  }
  return out;
}

bool PdfPacker::Take(std::string_view bytes) {
  if (failed_) return false;
  if (!pack_) return Emit(bytes);
  if (in_tail_) {
    tail_.append(bytes);
    return true;
  }
  input_.append(bytes);
  if (!header_done_) {
    // cairo's header: the version line and a line of high bytes.
    const size_t first = input_.find('\n');
    if (first == std::string::npos) return true;
    const size_t second = input_.find('\n', first + 1);
    if (second == std::string::npos) return true;
    if (input_.compare(0, 5, "%PDF-") != 0) {
      failed_ = true;
      return false;
    }
    at_ = second + 1;
    header_done_ = true;
    if (!Emit(kHeader)) return false;
  }
  while (!failed_ && !in_tail_ && TakeObject()) {
  }
  if (in_tail_) {
    tail_.append(input_, at_, std::string::npos);
    input_.clear();
    at_ = 0;
  } else if (at_ > 65536 || at_ == input_.size()) {
    input_.erase(0, at_);
    at_ = 0;
  }
  return !failed_;
}

bool PdfPacker::TakeObject() {
  const std::string_view in(input_);
  size_t p = at_;
  SkipBlanks(in, p);
  if (p >= in.size()) return false;
  if (in.compare(p, 4, "xref") == 0 || in.compare(p, 7, "trailer") == 0 ||
      in.compare(p, 9, "startxref") == 0) {
    at_ = p;
    in_tail_ = true;
    return false;
  }
  // "N G obj"
  const size_t line_end = in.find('\n', p);
  if (line_end == std::string_view::npos) return false;
  const long number = ReadNumber(in, p);
  SkipBlanks(in, p);
  const long generation = ReadNumber(in, p);
  SkipBlanks(in, p);
  if (number < 0 || generation != 0 || in.compare(p, 3, "obj") != 0) {
    failed_ = true;
    return false;
  }
  p += 3;
  const size_t body = p;
  const size_t endobj = in.find("endobj", body);
  const size_t stream = in.find("stream", body);
  const bool is_stream =
      stream != std::string_view::npos && (endobj == std::string_view::npos || stream < endobj);
  if (!is_stream) {
    if (endobj == std::string_view::npos) return false;
    at_ = endobj + 6;
    if (static_cast<size_t>(number) < dropped_.size() && dropped_[number]) return true;
    const uint32_t renumbered = Renumber(static_cast<uint32_t>(number));
    packed_numbers_.push_back(renumbered);
    packed_bodies_.push_back(Compact(in.substr(body, endobj - body)));
    if (packed_numbers_.size() >= kObjectsPerStream) return FlushObjectStream();
    return true;
  }
  // A stream: its dictionary, "stream", an end of line, the data, "endstream".
  size_t data = stream + 6;
  if (data < in.size() && in[data] == '\r') ++data;
  if (data >= in.size()) return false;
  if (in[data] != '\n') {
    failed_ = true;
    return false;
  }
  ++data;
  const std::string_view dictionary = in.substr(body, stream - body);
  // Streams of objects or of cross-references are not what this cairo writes.
  if (dictionary.find("/ObjStm") != std::string_view::npos ||
      dictionary.find("/XRef") != std::string_view::npos) {
    failed_ = true;
    return false;
  }
  long length = -1;
  if (const size_t key = dictionary.find("/Length"); key != std::string_view::npos) {
    size_t q = key + 7;
    SkipBlanks(dictionary, q);
    size_t r = q;
    if (ReadReference(dictionary, r) < 0) length = ReadNumber(dictionary, q);
  }
  size_t data_end = 0;
  if (length >= 0) {
    data_end = data + static_cast<size_t>(length);
    if (in.find("endstream", data_end) == std::string_view::npos) return false;
  } else {
    // An indirect length: the data ends at cairo's end of line before "endstream".
    const size_t end = in.find("endstream", data);
    if (end == std::string_view::npos) return false;
    data_end = end;
    if (data_end > data && in[data_end - 1] == '\n') --data_end;
    if (data_end > data && in[data_end - 1] == '\r') --data_end;
    length = static_cast<long>(data_end - data);
  }
  const size_t close = in.find("endobj", data_end);
  if (close == std::string_view::npos) return false;
  std::string_view bytes = in.substr(data, data_end - data);
  // An embedded TrueType font loses its hinting, which a PDF does without.
  std::string font;
  std::string unhinted;
  std::string packed_font;
  long font_length = -1;
  if (dictionary.find("/Length1") != std::string_view::npos &&
      dictionary.find("/FlateDecode") != std::string_view::npos && Inflate(bytes, font) &&
      WithoutHinting(font, unhinted)) {
    packed_font = Deflate(unhinted);
    if (!packed_font.empty()) {
      bytes = packed_font;
      length = static_cast<long>(packed_font.size());
      font_length = static_cast<long>(unhinted.size());
    }
  }
  const uint32_t renumbered = Renumber(static_cast<uint32_t>(number));
  Entry& entry = EntryOf(renumbered);
  entry.type = 1;
  entry.field = static_cast<uint32_t>(written_);
  const std::string head = std::to_string(renumbered) + " 0 obj\n" +
                           Compact(dictionary, length, font_length) + "\nstream\n";
  at_ = close + 6;
  return Emit(head) && Emit(bytes) && Emit("\nendstream\nendobj\n");
}

bool PdfPacker::FlushObjectStream() {
  if (packed_numbers_.empty()) return true;
  const uint32_t stream_number = next_number_++;
  std::string offsets;
  std::string bodies;
  for (size_t i = 0; i < packed_numbers_.size(); ++i) {
    offsets += std::to_string(packed_numbers_[i]) + " " + std::to_string(bodies.size()) + " ";
    bodies += packed_bodies_[i];
    bodies += '\n';
    Entry& entry = EntryOf(packed_numbers_[i]);
    entry.type = 2;
    entry.field = stream_number;
    entry.index = static_cast<uint16_t>(i);
  }
  const std::string packed = Deflate(offsets + bodies);
  Entry& entry = EntryOf(stream_number);
  entry.type = 1;
  entry.field = static_cast<uint32_t>(written_);
  const std::string head = std::to_string(stream_number) + " 0 obj\n<</Type/ObjStm/N " +
                           std::to_string(packed_numbers_.size()) + "/First " +
                           std::to_string(offsets.size()) + "/Filter/FlateDecode/Length " +
                           std::to_string(packed.size()) + ">>\nstream\n";
  packed_numbers_.clear();
  packed_bodies_.clear();
  if (packed.empty()) {
    failed_ = true;
    return false;
  }
  return Emit(head) && Emit(packed) && Emit("\nendstream\nendobj\n");
}

bool PdfPacker::Finish() {
  if (failed_) return false;
  if (!pack_) return true;
  // The trailer names the catalogue and the document information.
  auto reference_after = [&](std::string_view key) -> long {
    const size_t found = tail_.find(key);
    if (found == std::string::npos) return -1;
    size_t p = found + key.size();
    SkipBlanks(tail_, p);
    return ReadReference(tail_, p);
  };
  const long root = reference_after("/Root");
  const long info = reference_after("/Info");
  if (root < 0 || !FlushObjectStream()) {
    failed_ = true;
    return false;
  }
  std::string trailer = "/Root " + std::to_string(Renumber(static_cast<uint32_t>(root))) + " 0 R";
  if (info >= 0)
    trailer += "/Info " + std::to_string(Renumber(static_cast<uint32_t>(info))) + " 0 R";
  const uint32_t xref_number = next_number_++;
  Entry& self = EntryOf(xref_number);
  self.type = 1;
  self.field = static_cast<uint32_t>(written_);
  // Each entry: a type byte, four bytes of offset or stream number, two of index.
  std::string table;
  table.reserve(entries_.size() * 7);
  for (uint32_t n = 0; n < entries_.size(); ++n) {
    const Entry& e = entries_[n];
    const uint16_t index = n == 0 ? 0xFFFF : e.index;
    const char row[7] = {static_cast<char>(e.type),        static_cast<char>(e.field >> 24),
                         static_cast<char>(e.field >> 16), static_cast<char>(e.field >> 8),
                         static_cast<char>(e.field),       static_cast<char>(index >> 8),
                         static_cast<char>(index)};
    table.append(row, sizeof row);
  }
  const std::string packed = Deflate(table);
  if (packed.empty()) {
    failed_ = true;
    return false;
  }
  const std::string head = std::to_string(xref_number) + " 0 obj\n<</Type/XRef/Size " +
                           std::to_string(entries_.size()) + "/W[1 4 2]" + trailer +
                           "/Filter/FlateDecode/Length " + std::to_string(packed.size()) +
                           ">>\nstream\n";
  const std::string end =
      "\nendstream\nendobj\nstartxref\n" + std::to_string(self.field) + "\n%%EOF\n";
  return Emit(head) && Emit(packed) && Emit(end);
}

}  // namespace unitprof
