// Placeholder until the context file reader lands.
#include "frame/suite_context.h"

namespace unitprof {

bool LoadSuiteContext(const std::string& path, SuiteContext&, std::string& error) {
  error = path + ": the context reader is not built yet";
  return false;
}
void OpenSuiteChannels(Console&, const SuiteContext&) {}
void ReadOccupantRecord(Console&, SuiteContext&, int) {}
void ReadTermRecord(Console&, SuiteContext&, int) {}

}  // namespace unitprof
