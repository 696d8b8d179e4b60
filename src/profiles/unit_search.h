// The unit finder's search: every listed unit's texts as the review screen shows them, and
// which units hold every word of a search, matched without regard to case and accents.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace unitprof {

// What a text of a unit is.
enum class PlaceKind { kIdentifier, kName, kAddress, kPhone, kField };

struct SearchPlace {
  PlaceKind kind = PlaceKind::kIdentifier;
  int field = 0;       // 1..7 for kField
  std::string text;    // as the screens show it, trailing blanks dropped; the phone's digits
  std::string folded;  // every byte of `text` as the search compares it: the same length
};

struct SearchUnit {
  int record = 0;  // the unit's position in UnitNumbers, its record number in every file
  std::string identifier;
  // Who is assigned: the salutation and the name as the review screen builds them, or the
  // review screen's words where nobody is.
  std::string assigned;
  // The identifier first, then the name, the address lines and the phone's digits of an
  // assigned unit, then the fields of a valid profile that are not empty.
  std::vector<SearchPlace> places;
  std::string haystack;  // every place's folded text, each after a line end
};

// The place of `kind` (and `field`) with `text`, folded for the search.
SearchPlace MakePlace(PlaceKind kind, int field, std::string text);
// Fills in the unit's haystack from its places.
void IndexUnit(SearchUnit& unit);

// The words of a search: folded, split at blanks.
std::vector<std::string> SearchWords(std::string_view search);

// Whether every word occurs in one of the unit's places. A word of digits (and of the
// parentheses, hyphens, points and slashes that phone numbers are written with) is looked
// for in the phone's digits without those signs too.
bool UnitMatches(const SearchUnit& unit, const std::vector<std::string>& words);

// The positions (in `units`) of the units that hold every word of `search`, in order; all of
// them for a search of no words.
void FilterUnits(const std::vector<SearchUnit>& units, std::string_view search,
                 std::vector<int>& found);

// Where the words occur in the place's text: ranges of (start, length), in order, overlaps
// joined.
std::vector<std::pair<size_t, size_t>> MatchRanges(const SearchPlace& place,
                                                   const std::vector<std::string>& words);

// The place the finder's list names for the unit: of the address lines, the phone and the
// fields, the one that holds most of the words that neither the identifier nor the name
// holds (then the most letters of them, then the first); nullptr when there is none (no
// words, or all of them are in those two).
const SearchPlace* FoundPlace(const SearchUnit& unit, const std::vector<std::string>& words);

}  // namespace unitprof
