// The unit finder's search over the units' folded texts.
#include "profiles/unit_search.h"

#include <algorithm>

#include "frame/cp437.h"

namespace unitprof {
namespace {

constexpr std::string_view kPhoneSigns = "()-./";

std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(Cp437SearchFold(static_cast<unsigned char>(c)));
  return folded;
}

// The word as the phone's digits are looked through: without its phone signs, when what is
// left is digits only; "" otherwise.
std::string PhoneDigitsOf(const std::string& word) {
  std::string digits;
  for (char c : word) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (kPhoneSigns.find(c) == std::string_view::npos) {
      return "";
    }
  }
  return digits;
}

bool Holds(const SearchPlace& place, const std::string& word) {
  if (place.folded.find(word) != std::string::npos) return true;
  if (place.kind != PlaceKind::kPhone) return false;
  const std::string digits = PhoneDigitsOf(word);
  return !digits.empty() && place.folded.find(digits) != std::string::npos;
}

}  // namespace

SearchPlace MakePlace(PlaceKind kind, int field, std::string text) {
  SearchPlace place;
  place.kind = kind;
  place.field = field;
  place.folded = Folded(text);
  place.text = std::move(text);
  return place;
}

void IndexUnit(SearchUnit& unit) {
  unit.haystack.clear();
  for (const SearchPlace& place : unit.places) {
    unit.haystack += '\n';
    unit.haystack += place.folded;
  }
}

std::vector<std::string> SearchWords(std::string_view search) {
  std::vector<std::string> words;
  const std::string folded = Folded(search);
  size_t start = 0;
  while ((start = folded.find_first_not_of(' ', start)) != std::string::npos) {
    const size_t end = std::min(folded.find(' ', start), folded.size());
    words.push_back(folded.substr(start, end - start));
    start = end;
  }
  return words;
}

bool UnitMatches(const SearchUnit& unit, const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (unit.haystack.find(word) != std::string::npos) continue;
    // Only a word that is not in the haystack as typed can be a phone number with its signs.
    const std::string digits = PhoneDigitsOf(word);
    if (digits.empty() || digits == word) return false;
    const bool in_phone = std::any_of(unit.places.begin(), unit.places.end(), [&](const auto& p) {
      return p.kind == PlaceKind::kPhone && p.folded.find(digits) != std::string::npos;
    });
    if (!in_phone) return false;
  }
  return true;
}

void FilterUnits(const std::vector<SearchUnit>& units, std::string_view search,
                 std::vector<int>& found) {
  found.clear();
  const std::vector<std::string> words = SearchWords(search);
  for (size_t i = 0; i < units.size(); ++i) {
    if (UnitMatches(units[i], words)) found.push_back(static_cast<int>(i));
  }
}

std::vector<std::pair<size_t, size_t>> MatchRanges(const SearchPlace& place,
                                                   const std::vector<std::string>& words) {
  std::vector<std::pair<size_t, size_t>> ranges;
  for (const std::string& word : words) {
    std::string looked_for = word;
    if (place.kind == PlaceKind::kPhone && place.folded.find(word) == std::string::npos) {
      looked_for = PhoneDigitsOf(word);
    }
    if (looked_for.empty()) continue;
    for (size_t at = place.folded.find(looked_for); at != std::string::npos;
         at = place.folded.find(looked_for, at + 1)) {
      ranges.emplace_back(at, looked_for.size());
    }
  }
  std::sort(ranges.begin(), ranges.end());
  std::vector<std::pair<size_t, size_t>> joined;
  for (const auto& [start, length] : ranges) {
    if (!joined.empty() && start <= joined.back().first + joined.back().second) {
      const size_t end = std::max(joined.back().first + joined.back().second, start + length);
      joined.back().second = end - joined.back().first;
    } else {
      joined.emplace_back(start, length);
    }
  }
  return joined;
}

const SearchPlace* FoundPlace(const SearchUnit& unit, const std::vector<std::string>& words) {
  std::vector<const std::string*> elsewhere;
  for (const std::string& word : words) {
    const bool shown = std::any_of(unit.places.begin(), unit.places.end(), [&](const auto& p) {
      return (p.kind == PlaceKind::kIdentifier || p.kind == PlaceKind::kName) && Holds(p, word);
    });
    if (!shown) elsewhere.push_back(&word);
  }
  // The place that holds most of those words, and of the longest, shows best why the unit
  // is listed; of places alike, the first.
  const SearchPlace* best = nullptr;
  std::pair<int, size_t> best_score{0, 0};
  for (const SearchPlace& place : unit.places) {
    if (place.kind == PlaceKind::kIdentifier || place.kind == PlaceKind::kName) continue;
    std::pair<int, size_t> score{0, 0};
    for (const std::string* word : elsewhere) {
      if (!Holds(place, *word)) continue;
      ++score.first;
      score.second += word->size();
    }
    if (score > best_score) {
      best = &place;
      best_score = score;
    }
  }
  return best;
}

}  // namespace unitprof
