// Time to read the captions file's first line when it is one runaway line of 1 to 64 MB,
// and to read a context file of the largest size taken (1 MB): both grow with the file, not
// with its square.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "frame/files.h"
#include "frame/suite_context.h"

namespace unitprof {
namespace {

std::string TempFile(const std::string& name, const std::string& bytes) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

void RunawayCaptionLine(benchmark::State& state) {
  const size_t megabytes = static_cast<size_t>(state.range(0));
  const std::string path =
      TempFile("unitprof-bench-UPROF.DAT", std::string(megabytes << 20, 'A') + "\r\nB\r\n");
  for (auto _ : state) {
    FileSystem files;
    OpenFile file;
    std::string first;
    std::string second;
    files.Open(path, FileMode::kTextInput, file);
    files.ReadLine(file, first);
    files.ReadLine(file, second);
    benchmark::DoNotOptimize(second);
    files.Close(file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(megabytes << 20));
  std::remove(path.c_str());
}
BENCHMARK(RunawayCaptionLine)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

void ContextOfOneMegabyte(benchmark::State& state) {
  // Refused for a missing key after the whole megabyte has been looked at.
  std::string bytes;
  while (bytes.size() < (1 << 20) - 40)
    bytes += "LedgerLine" + std::to_string(bytes.size()) + "=x\n";
  const std::string path = TempFile("unitprof-bench-SUITE.CTX", bytes);
  for (auto _ : state) {
    SuiteContext context;
    std::string error;
    benchmark::DoNotOptimize(LoadSuiteContext(path, context, error));
  }
  std::remove(path.c_str());
}
BENCHMARK(ContextOfOneMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace unitprof

BENCHMARK_MAIN();
