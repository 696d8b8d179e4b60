// TrueType hinting dropped: the table directory rebuilt, glyf and loca rewritten.
#include "pdf_drawing/truetype_strip.h"

#include <cstdint>
#include <map>
#include <vector>

namespace unitprof {
namespace {

uint16_t Get16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                               static_cast<unsigned char>(bytes[at + 1]));
}

uint32_t Get32(std::string_view bytes, size_t at) {
  return (static_cast<uint32_t>(Get16(bytes, at)) << 16) | Get16(bytes, at + 2);
}

void Put16(std::string& bytes, uint16_t value) {
  bytes += static_cast<char>(value >> 8);
  bytes += static_cast<char>(value);
}

void Put32(std::string& bytes, uint32_t value) {
  Put16(bytes, static_cast<uint16_t>(value >> 16));
  Put16(bytes, static_cast<uint16_t>(value));
}

void Set16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value >> 8);
  bytes[at + 1] = static_cast<char>(value);
}

uint32_t Checksum(std::string_view table) {
  uint32_t sum = 0;
  for (size_t at = 0; at < table.size(); at += 4) {
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i) {
      word = (word << 8) | (at + i < table.size() ? static_cast<unsigned char>(table[at + i]) : 0);
    }
    sum += word;
  }
  return sum;
}

// One glyph without its instructions; false when it cannot be read.
bool GlyphWithoutInstructions(std::string_view glyph, std::string& out) {
  out.clear();
  if (glyph.empty()) return true;
  if (glyph.size() < 10) return false;
  const auto contours = static_cast<int16_t>(Get16(glyph, 0));
  if (contours >= 0) {
    // Header, end points of the contours, the instructions' length and the instructions,
    // then the flags and the coordinates.
    const size_t length_at = 10 + 2 * static_cast<size_t>(contours);
    if (length_at + 2 > glyph.size()) return false;
    const size_t instructions = Get16(glyph, length_at);
    if (length_at + 2 + instructions > glyph.size()) return false;
    out.assign(glyph.substr(0, length_at));
    Put16(out, 0);
    out.append(glyph.substr(length_at + 2 + instructions));
    return true;
  }
  // A composite: its components, the last one's flag saying whether instructions follow.
  constexpr uint16_t kWords = 0x0001, kScale = 0x0008, kMore = 0x0020, kXyScale = 0x0040,
                     kTwoByTwo = 0x0080, kInstructions = 0x0100;
  size_t at = 10;
  out.assign(glyph.substr(0, 10));
  for (;;) {
    if (at + 4 > glyph.size()) return false;
    const uint16_t flags = Get16(glyph, at);
    size_t size = 4 + ((flags & kWords) ? 4 : 2);
    if (flags & kScale) size += 2;
    if (flags & kXyScale) size += 4;
    if (flags & kTwoByTwo) size += 8;
    if (at + size > glyph.size()) return false;
    const size_t start = out.size();
    out.append(glyph.substr(at, size));
    Set16(out, start, static_cast<uint16_t>(flags & ~kInstructions));
    at += size;
    if (!(flags & kMore)) return true;
  }
}

}  // namespace

bool WithoutHinting(std::string_view font, std::string& out) {
  if (font.size() < 12 || Get32(font, 0) != 0x00010000) return false;
  const uint16_t count = Get16(font, 4);
  if (12 + 16 * static_cast<size_t>(count) > font.size()) return false;
  std::map<std::string, std::string> tables;  // in tag order, as the directory wants them
  for (uint16_t i = 0; i < count; ++i) {
    const size_t entry = 12 + 16 * static_cast<size_t>(i);
    const uint32_t offset = Get32(font, entry + 8);
    const uint32_t length = Get32(font, entry + 12);
    if (static_cast<uint64_t>(offset) + length > font.size()) return false;
    tables[std::string(font.substr(entry, 4))] = std::string(font.substr(offset, length));
  }
  for (const char* tag : {"head", "loca", "glyf", "maxp"}) {
    if (!tables.count(tag)) return false;
  }
  std::string& head = tables["head"];
  if (head.size() < 54) return false;
  const bool long_offsets = Get16(head, 50) != 0;
  const std::string& loca = tables["loca"];
  const std::string& glyf = tables["glyf"];
  const size_t entry_size = long_offsets ? 4 : 2;
  const size_t glyphs = loca.size() / entry_size;
  if (glyphs == 0) return false;
  auto offset_of = [&](size_t n) -> size_t {
    return long_offsets ? Get32(loca, 4 * n) : 2 * static_cast<size_t>(Get16(loca, 2 * n));
  };
  std::string new_glyf;
  std::string new_loca;
  std::string glyph;
  for (size_t n = 0; n + 1 < glyphs; ++n) {
    const size_t from = offset_of(n);
    const size_t to = offset_of(n + 1);
    if (from > to || to > glyf.size()) return false;
    if (!GlyphWithoutInstructions(std::string_view(glyf).substr(from, to - from), glyph)) {
      return false;
    }
    if (long_offsets) {
      Put32(new_loca, static_cast<uint32_t>(new_glyf.size()));
    } else {
      Put16(new_loca, static_cast<uint16_t>(new_glyf.size() / 2));
    }
    new_glyf += glyph;
    while (new_glyf.size() % 4 != 0) new_glyf += '\0';
  }
  if (!long_offsets && new_glyf.size() / 2 > 0xFFFF) return false;
  if (long_offsets) {
    Put32(new_loca, static_cast<uint32_t>(new_glyf.size()));
  } else {
    Put16(new_loca, static_cast<uint16_t>(new_glyf.size() / 2));
  }
  tables["glyf"] = std::move(new_glyf);
  tables["loca"] = std::move(new_loca);
  for (const char* tag : {"cvt ", "fpgm", "prep", "hdmx", "LTSH", "VDMX"}) tables.erase(tag);
  std::string& maxp = tables["maxp"];
  if (maxp.size() >= 32) {
    Set16(maxp, 26, 0);  // maxSizeOfInstructions
  }
  // The checksum adjustment is worked out over the whole file with it at 0.
  head[8] = head[9] = head[10] = head[11] = 0;

  const auto tables_count = static_cast<uint16_t>(tables.size());
  uint16_t power = 1;
  uint16_t log2 = 0;
  while (power * 2 <= tables_count) {
    power = static_cast<uint16_t>(power * 2);
    ++log2;
  }
  std::string result;
  Put32(result, 0x00010000);
  Put16(result, tables_count);
  Put16(result, static_cast<uint16_t>(power * 16));
  Put16(result, log2);
  Put16(result, static_cast<uint16_t>(tables_count * 16 - power * 16));
  size_t offset = 12 + 16 * static_cast<size_t>(tables_count);
  std::string body;
  size_t head_at = 0;
  for (const auto& [tag, table] : tables) {
    result += tag;
    Put32(result, Checksum(table));
    Put32(result, static_cast<uint32_t>(offset + body.size()));
    Put32(result, static_cast<uint32_t>(table.size()));
    if (tag == "head") head_at = offset + body.size();
    body += table;
    while (body.size() % 4 != 0) body += '\0';
  }
  result += body;
  const uint32_t adjustment = 0xB1B0AFBA - Checksum(result);
  for (int i = 0; i < 4; ++i)
    result[head_at + 8 + i] = static_cast<char>(adjustment >> (24 - 8 * i));
  out = std::move(result);
  return true;
}

}  // namespace unitprof
