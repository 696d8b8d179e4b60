// The program's numbered lines: the line in force when a step fails steers the error trap
// and is shown in its fatal message.
#pragma once

namespace unitprof::lines {

// Start-up and the whole profile menu pass.
inline constexpr int kStartUp = 0;

inline constexpr int kLoadFieldLabels = 830;
inline constexpr int kOpenProfileFile = 842;
inline constexpr int kPrintTitleLines = 1010;
inline constexpr int kShortTone = 1145;
inline constexpr int kErrorTone = 1146;
inline constexpr int kEscHintLine = 1148;

// Caption set-up screen.
inline constexpr int kSetUpDrawing = 2050;
inline constexpr int kSetUpEditCaption = 2190;
inline constexpr int kSetUpEndKey = 2370;
inline constexpr int kSaveFieldLabels = 2455;

// Clearing the bottom row for the continue-printing question.
inline constexpr int kContinueQuestionClear = 2510;
inline constexpr int kBuildSalutation = 2560;

// Review screen.
inline constexpr int kReviewOpening = 3190;
inline constexpr int kReviewNumberEntry = 3200;  // number entry, search, loading the profile
inline constexpr int kUnitFinderReading = 3240;  // the unit finder reads every listed unit
inline constexpr int kUnitFinder = 3250;         // the unit finder's screen and keys
inline constexpr int kReviewBlankProfile = 3300;
inline constexpr int kReviewFrame = 3310;     // frame, occupant and term lines
inline constexpr int kReviewFields = 3323;    // captions and fields
inline constexpr int kReviewEditLoop = 3330;  // edit loop and saving

inline constexpr int kHelpLines = 3710;

// Report field selection.
inline constexpr int kSelectionDrawing = 3810;
inline constexpr int kSelectionLoop = 3820;

// Report printing.
inline constexpr int kReportHeading = 3860;   // counting the fields, title lines, heading
inline constexpr int kReportUnitLoop = 3870;  // the loop over the units, page-break test on
inline constexpr int kReportEnd = 4090;
inline constexpr int kSuspendCheck = 4105;
inline constexpr int kContinueQuestionKey = 4110;
inline constexpr int kStopPrinting = 4125;
inline constexpr int kSuspendLine = 4130;
inline constexpr int kPrinterPrepScreen = 4150;
inline constexpr int kPrinterBoxKey = 4173;

// Hand-offs.
inline constexpr int kHandOffToMenu = 5060;
inline constexpr int kHandOffToRestart = 5070;

// Calls of the shared screen routines.
inline constexpr int kFieldEditor = 6000;

// The error trap and its messages.
inline constexpr int kErrorTrap = 7150;
inline constexpr int kFatalKeyWait = 7410;
inline constexpr int kDiskMessageTail = 7430;
inline constexpr int kDiskMessageKeyWait = 7450;
inline constexpr int kNotValidMessage = 7510;
inline constexpr int kPrinterRetryPrompt = 7531;
inline constexpr int kPrinterRetryKeyWait = 7532;

inline constexpr int kMenuSelector = 9440;

}  // namespace unitprof::lines
