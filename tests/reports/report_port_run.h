// Test support for print runs through the real printer port: a backend that sends the report's
// bytes to it and answers the printer prompt, the units of a run long enough for several of the
// port's large writes, the bytes such a run prints without a fault, and what its PDF must hold.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/keys.h"
#include "frame/printer/printer_port.h"
#include "reports/report_run.h"

namespace unitprof::testing {

inline const std::string kPrinterPrompt =
    "Please check the Printer, press Enter for retry, Esc for the Menu.";

// The report backend over the real printer port, whose device or command times out after
// `device_wait` without progress; at the printer prompt it mends the fault (`mend`, once) and
// presses Enter.
class PortBackend : public ReportBackend {
 public:
  explicit PortBackend(const std::string& destination,
                       std::chrono::milliseconds device_wait = std::chrono::milliseconds(100))
      : port(destination, device_wait) {}
  int PrinterSend(std::string_view bytes) override {
    const int result = port.Send(bytes);
    return result == kPrinterPortWouldWait ? kPrinterWouldWait : result;
  }
  int PrinterEndJob() override { return port.EndJob(); }
  void PrinterAbandonJob() override { port.Abandon(); }
  std::string ReadKey(int timeout_ms) override {
    if (timeout_ms < 0 &&
        TextAt(shown, 24, 8, static_cast<int>(kPrinterPrompt.size())) == kPrinterPrompt) {
      ++prompts;
      if (mend) std::exchange(mend, nullptr)();
      return std::string(1, kEnter);
    }
    return ReportBackend::ReadKey(timeout_ms);
  }

  std::function<void()> mend;
  int prompts = 0;
  PrinterPort port;
};

// Enough units for several of the port's large writes.
inline std::vector<ReportUnit> PortRunUnits() {
  std::vector<ReportUnit> units;
  for (int n = 1; n <= 300; ++n) {
    const std::string number = std::to_string(n);
    units.push_back({.identifier = "A" + number,
                     .name = n % 3 == 0 ? "" : "Tenant " + number,
                     .code = "1T",
                     .phone = "555" + std::to_string(1000000 + n),
                     .fields = {"Owner " + number, "Pets", "Bay " + number, "Keys", "Code",
                                "Notes of unit " + number, "Remarks " + number}});
  }
  return units;
}

// The pages of a PDF of the run of PortRunUnits (as pdftotext gives them) hold its units, the
// first of them once.
inline void ExpectEveryPortRunUnitOnce(const std::vector<std::string>& pages) {
  std::string text;
  for (const std::string& page : pages) text += page;
  for (const char* unit : {"A1 ", "A151 ", "A298 "}) {
    EXPECT_NE(text.find(std::string("Unit:") + unit), std::string::npos) << unit;
  }
  EXPECT_EQ(text.find("Unit:A1 "), text.rfind("Unit:A1 "));  // once
}

// What the run of every field of PortRunUnits prints when nothing fails.
inline std::string UnfaultedPortRunBytes() {
  ReportRun run;
  run.WriteSuite(PortRunUnits());
  run.backend.Script(KeysToPrint({1, 2, 3, 4, 5, 6, 7}));
  run.Run();
  return run.backend.Printed();
}

}  // namespace unitprof::testing
