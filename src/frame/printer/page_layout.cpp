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

}  // namespace

void PageLayout::Take(std::string_view bytes) {
  for (char c : bytes) TakeByte(static_cast<unsigned char>(c));
}

void PageLayout::TakeByte(unsigned char code) {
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

void PageLayout::Finish() {
  TrimRuns();
  if (!page_.runs.empty() && !stopped_) {
    ++pages_;
    stopped_ = !feed_(std::move(page_));
  }
  page_ = {};
}

void PageLayout::Command(unsigned char letter) {
  if (letter == 'E') {
    bold_ = true;
  } else if (letter == 'F') {
    bold_ = false;
  } else if (letter == '@') {
    bold_ = false;
    wide_ = false;
  }
}

void PageLayout::Print(unsigned char code) {
  if (column_ + (wide_ ? 2 : 1) - 1 > kPageColumns) LineFeed();
  // Printed on, the sheet is no longer one a line feed just brought up, even when this
  // character's own wrap brought it.
  ran_off_ = false;
  const int width = wide_ ? 2 : 1;
  std::vector<GlyphRun>& runs = page_.runs;
  const bool continues = !runs.empty() && runs.back().line == line_ && runs.back().bold == bold_ &&
                         runs.back().wide == wide_ &&
                         runs.back().column + runs.back().Columns() == column_;
  // A blank joins the run it continues (its words keep their spaces); none starts one.
  if (continues) {
    runs.back().text.push_back(static_cast<char>(code));
  } else if (code != ' ') {
    runs.push_back(GlyphRun{line_, column_, bold_, wide_, std::string(1, static_cast<char>(code))});
  }
  column_ += width;
}

void PageLayout::TrimRuns() {
  for (GlyphRun& run : page_.runs) run.text.erase(run.text.find_last_not_of(' ') + 1);
}

// Double width lasts to the end of the line.
void PageLayout::LineFeed() {
  column_ = 1;
  wide_ = false;
  ran_off_ = false;
  if (++line_ > kPageLines) {
    FeedPage();
    ran_off_ = true;
  }
}

void PageLayout::FeedPage() {
  TrimRuns();
  ++pages_;
  if (!stopped_) stopped_ = !feed_(std::move(page_));
  page_ = {};
  line_ = 1;
  column_ = 1;
  wide_ = false;
}

std::vector<PrintedPage> LayOutPages(std::string_view bytes) {
  std::vector<PrintedPage> pages;
  PageLayout layout([&](PrintedPage&& page) {
    pages.push_back(std::move(page));
    return true;
  });
  layout.Take(bytes);
  layout.Finish();
  return pages;
}

}  // namespace unitprof
