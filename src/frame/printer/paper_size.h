// The sheets a PDF page can be: the paper names libpaper knows, and the system's choice of
// paper by libpaper's conventions.
#pragma once

#include <string>
#include <string_view>

namespace unitprof {

struct Paper {
  std::string name;  // as the user wrote it, lower case: "letter", "a4", ...
  double width_points = 0;
  double height_points = 0;
};

// The paper called `name` (case-insensitive): letter, legal, a4 and the rest of libpaper's
// names. False when there is no such paper.
bool FindPaper(std::string_view name, Paper& paper);

// The paper names known, for messages: "letter, legal, a4, ...".
std::string KnownPaperNames();

// The system's paper as libpaper chooses it: the PAPERSIZE variable; else the file PAPERCONF
// names, or /etc/papersize, its first word that is not in a comment; else letter. False,
// with `error` a message for the user, when the name found is no paper known.
bool PaperFromSystem(Paper& paper, std::string& error);

}  // namespace unitprof
