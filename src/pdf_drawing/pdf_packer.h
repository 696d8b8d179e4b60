// Makes cairo's PDF compact as it streams out: its objects other than streams go into
// compressed object streams, the cross-reference table becomes a compressed stream, the
// indirect stream lengths become direct, blanks and comments are dropped, and the embedded
// TrueType fonts lose their hinting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace unitprof {

// cairo (1.16) writes a PDF 1.5 file, each object on lines of its own and with its xref
// table; this packer takes those bytes piece by piece and writes the same document with
// renumbered objects. It keeps one object (and one object stream's worth) at a time, and a
// few bytes per object for the cross-reference stream.
class PdfPacker {
 public:
  using Sink = std::function<bool(std::string_view bytes)>;

  // `pack` false passes the bytes on as they are: for a cairo that writes object streams
  // itself.
  explicit PdfPacker(Sink sink, bool pack = true) : sink_(std::move(sink)), pack_(pack) {}

  // False once the sink has refused bytes or the input is not what cairo writes.
  bool Take(std::string_view bytes);
  // The input has ended: the last object stream, the cross-reference stream and the trailer.
  bool Finish();
  bool Failed() const { return failed_; }

 private:
  struct Entry {
    uint8_t type = 0;    // 0 free, 1 at an offset, 2 in an object stream
    uint32_t field = 0;  // the offset, or the object stream's number
    uint16_t index = 0;  // the place in the object stream
  };

  // Takes the complete objects at the front of the input; false when waiting for more.
  bool TakeObject();
  // The new number of cairo's object `number`, given at its first mention.
  uint32_t Renumber(uint32_t number);
  // `text` (a dictionary, an array or another value) with blanks cut down, comments dropped
  // and references renumbered; a stream dictionary's Length set to `length` and a font
  // file's Length1 to `font_length` when >= 0.
  std::string Compact(std::string_view text, long length = -1, long font_length = -1);
  bool Emit(std::string_view bytes);
  bool FlushObjectStream();
  Entry& EntryOf(uint32_t number);

  Sink sink_;
  bool pack_ = true;
  bool failed_ = false;
  bool header_done_ = false;
  bool in_tail_ = false;
  std::string input_;
  size_t at_ = 0;
  std::string tail_;  // cairo's xref table and trailer
  uint64_t written_ = 0;
  std::vector<uint32_t> numbers_;  // cairo's number -> the new one, 0 when not yet given
  std::vector<bool> dropped_;      // by cairo's number: a length made direct
  uint32_t next_number_ = 1;
  std::vector<Entry> entries_;            // by new number
  std::vector<uint32_t> packed_numbers_;  // the objects waiting in the object stream
  std::vector<std::string> packed_bodies_;
};

}  // namespace unitprof
