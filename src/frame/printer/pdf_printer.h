// SUITE_PRINTER=pdf:PATH or pdf:|command: each print run's bytes drawn as the pages the
// report's dot-matrix printer would print, on the user's paper, by the unitprof-pdf filter,
// which is run for each run when it ends.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "frame/printer/printer_child.h"
#include "frame/printer/printer_port.h"

namespace unitprof {

// The unitprof-pdf to run: the program UNITPROF_PDF_FILTER names when it is set (for tests,
// and for trying another build), else the one beside the running program's executable, else
// the first on PATH; empty when there is none.
std::string FindPdfFilter();

// For the printer `printer` (SUITE_PRINTER's value): true when it is no pdf: printer or the
// system's paper is one known; else false with a message for the user in `error`.
bool CheckPdfPaper(const std::string& printer, std::string& error);

// PATH names a folder when it ends in "/", is empty or is a folder already: each run is a new
// file in it named by the date and time the run ended, REPORT-YYYYMMDD-HHMMSS.pdf (with -2,
// -3, ... when that name is taken). Otherwise each run replaces the file PATH (the file a
// link names, for a link), or is written to PATH when it is a device or a pipe. "|command"
// pipes each run's PDF into the command, run by /bin/sh.
//
// The filter writes an unnamed file (O_TMPFILE) in the PDF's folder, which is linked into
// place when the filter has ended well, and the folder synced, so that neither a reader nor a
// kill at any moment ever finds half a PDF; where the file system has no unnamed files, a
// temporary named beside the PDF is renamed into place (temporaries a killed copy left are
// removed by a later run). A PDF that replaces another keeps that one's permission bits. For a
// device or a command the PDF is written whole to an unnamed file first and then sent.
//
// Failures are the printer's run-time error numbers. A folder that is missing or cannot be
// written is found at the run's first Send, 68 (device unavailable), as a file printer finds
// it. At the end, the run is kept for the next EndJob to render whole again: the filter
// cannot be found or started, a missing folder or no access 68 (device unavailable); a full disk 27
// (out of paper); the filter failing or killed, another write fault, a command that exits with a
// status other than 0, is killed or is still running `command_finish` after its input ended 25
// (device fault); a filter that makes no progress, or a device or command that takes no bytes, for
// `device_wait` 24 (device timeout). A PDF in place whose folder cannot be synced is 25 too, and
// the next EndJob only syncs the folder again.
class PdfPrinter {
 public:
  using Clock = std::function<std::time_t()>;

  explicit PdfPrinter(
      std::string path, Clock clock = [] { return std::time(nullptr); },
      std::chrono::milliseconds device_wait = kPrinterDeviceWait,
      std::chrono::milliseconds command_finish = kPrinterCommandFinish)
      : path_(std::move(path)),
        clock_(std::move(clock)),
        device_wait_(device_wait),
        command_finish_(command_finish) {}
  ~PdfPrinter();
  PdfPrinter(const PdfPrinter&) = delete;
  PdfPrinter& operator=(const PdfPrinter&) = delete;

  // The bytes are kept until the run ends. A run's first Send fails with the error of a
  // folder the PDF cannot be made in (missing, not writable), and keeps nothing. Bytes sent
  // once the end has fed the run to the filter are too late for it, and are let go.
  int Send(std::string_view bytes);
  // Renders the run and puts the PDF in place: 0, or an error number with the run kept, so
  // that the next EndJob renders it again. A run that sent nothing writes nothing. `check` is
  // asked every few milliseconds while the filter, a device or the command is waited for:
  // kGiveUp stops them at once, lets the run go, and gives kPrinterEndGivenUp; kPause gives
  // kPrinterPortPaused with the rendering left as it stands, to be taken up again by the next
  // EndJob.
  int EndJob(const PrinterWaitCheck& check = {});
  // Ends the run as EndJob does (`check` may give its waits up), unless the last EndJob of
  // this run failed, and lets go of the run.
  void Abandon(const PrinterWaitCheck& check = {});

  // The file the last finished run went to.
  const std::string& LastFile() const { return last_file_; }

  // Tests: the PDF written as on a file system without unnamed files.
  void DisableUnnamedFiles() { unnamed_files_ = false; }

 private:
  // How far the rendering of the run has come.
  enum class Step {
    kIdle,           // nothing begun
    kFeeding,        // the filter is given the run
    kFiltering,      // the filter draws the PDF into its file
    kPlacing,        // the PDF is put in place of the file or in the folder
    kSyncingFolder,  // ... and its folder synced
    kStartSending,   // a device opened, or a command started, for the PDF
    kSending,        // the PDF is written to it
    kFinishing,      // the command is waited for
    kDone,
  };
  // Takes the rendering on from where it stands: 0 when the PDF is in place (or sent), else an
  // error number, kPrinterEndGivenUp or kPrinterPortPaused. Each step moves step_ on when it is
  // done.
  int Advance(const PrinterWaitCheck& check);
  // Where the run's PDF goes: command_, device_, in_folder_, target_ and folder_.
  void Resolve();
  // 0 when the PDF's folder can take it (a file is made there and let go), else the printer's
  // error number.
  int CheckFolder();
  int Begin();
  int Feed(const PrinterWaitCheck& check);
  int Filter(const PrinterWaitCheck& check);
  int Place();
  int SyncPlaced();
  int StartSending();
  int SendOut(const PrinterWaitCheck& check);
  int Finish(const PrinterWaitCheck& check);
  // Lets go of the rendering: children stopped, files closed, a temporary removed.
  void Reset();

  std::string path_;
  Clock clock_;
  std::chrono::milliseconds device_wait_;
  std::chrono::milliseconds command_finish_;
  bool unnamed_files_ = true;
  std::string job_;
  bool started_ = false;
  bool end_failed_ = false;
  std::string last_file_;

  // The rendering under way.
  Step step_ = Step::kIdle;
  bool command_ = false;    // pdf:|command
  bool device_ = false;     // a device or pipe written as it is
  bool in_folder_ = false;  // a new file in a folder for every run
  std::string folder_;      // where the PDF's file is made (ends in "/")
  std::string target_;      // the file replaced, or the device
  std::string named_;       // the PDF's temporary name, where it has one
  int fd_ = -1;             // the PDF's file
  pid_t filter_ = -1;
  int filter_input_ = -1;
  size_t fed_ = 0;
  int feed_error_ = 0;  // the filter stopped taking the run: its exit says how
  long filter_ticks_ = 0;
  std::chrono::steady_clock::time_point filter_idle_since_{};
  int out_ = -1;  // the device, or the command's input
  pid_t sender_ = -1;
  off_t sent_ = 0;
  std::chrono::steady_clock::time_point finish_by_{};
  std::string placed_;  // the file the PDF was put in place as
};

}  // namespace unitprof
