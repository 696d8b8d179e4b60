// The printer's bytes laid out on pages: control codes, print position, line and page feeds.
#include "frame/printer/page_layout.h"

namespace unitprof {
namespace {

constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kFormFeed = 0x0C;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kDoubleWidthOn = 0x0E;
constexpr unsigned char kDoubleWidthOff = 0x14;
constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kDelete = 0x7F;

class PageLayout {
 public:
  void Take(unsigned char code) {
    if (after_escape_) {
      after_escape_ = false;
      Command(code);
      return;
    }
    switch (code) {
      case kEscape:
        after_escape_ = true;
        return;
      case kCarriageReturn:
        column_ = 1;
        return;
      case kLineFeed:
        LineFeed();
        return;
      case kFormFeed:
        // The line feed that ran off the last sheet left the paper at the top of this one.
        if (!ran_off_) FeedPage();
        ran_off_ = false;
        return;
      case kDoubleWidthOn:
        wide_ = true;
        return;
      case kDoubleWidthOff:
        wide_ = false;
        return;
      default:
        if (code >= 0x20 && code != kDelete) Print(code);
        return;
    }
  }

  std::vector<PrintedPage> Finish() {
    TrimRuns();
    if (!page_.runs.empty()) pages_.push_back(std::move(page_));
    page_ = {};
    return std::move(pages_);
  }

 private:
  void Command(unsigned char letter) {
    if (letter == 'E') {
      bold_ = true;
    } else if (letter == 'F') {
      bold_ = false;
    } else if (letter == '@') {
      bold_ = false;
      wide_ = false;
    }
  }

  void Print(unsigned char code) {
    if (column_ + (wide_ ? 2 : 1) - 1 > kPageColumns) LineFeed();
    // Printed on, the sheet is no longer one a line feed just brought up, even when this
    // character's own wrap brought it.
    ran_off_ = false;
    const int width = wide_ ? 2 : 1;
    std::vector<GlyphRun>& runs = page_.runs;
    const bool continues = !runs.empty() && runs.back().line == line_ &&
                           runs.back().bold == bold_ && runs.back().wide == wide_ &&
                           runs.back().column + runs.back().Columns() == column_;
    // A blank joins the run it continues (its words keep their spaces); none starts one.
    if (continues) {
      runs.back().text.push_back(static_cast<char>(code));
    } else if (code != ' ') {
      runs.push_back(
          GlyphRun{line_, column_, bold_, wide_, std::string(1, static_cast<char>(code))});
    }
    column_ += width;
  }

  void TrimRuns() {
    for (GlyphRun& run : page_.runs) run.text.erase(run.text.find_last_not_of(' ') + 1);
  }

  // Double width lasts to the end of the line.
  void LineFeed() {
    column_ = 1;
    wide_ = false;
    ran_off_ = false;
    if (++line_ > kPageLines) {
      FeedPage();
      ran_off_ = true;
    }
  }

  void FeedPage() {
    TrimRuns();
    pages_.push_back(std::move(page_));
    page_ = {};
    line_ = 1;
    column_ = 1;
    wide_ = false;
  }

  std::vector<PrintedPage> pages_;
  PrintedPage page_;
  int line_ = 1;
  int column_ = 1;
  bool bold_ = false;
  bool wide_ = false;
  bool after_escape_ = false;
  bool ran_off_ = false;  // at the top of a sheet reached by a line feed, nothing printed yet
};

}  // namespace

std::vector<PrintedPage> LayOutPages(std::string_view bytes) {
  PageLayout layout;
  for (char c : bytes) layout.Take(static_cast<unsigned char>(c));
  return layout.Finish();
}

}  // namespace unitprof
