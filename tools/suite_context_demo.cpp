// The demo suite's files: Harbourside Gardens, thirty units, their tenants and leases, and
// the captions a lettings office gives the profile fields.
#include "suite_context_demo.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "profiles/profile_file.h"
#include "profiles/profile_record.h"

namespace unitprof {
namespace {

// One unit of the estate and who holds it; an empty name leaves the unit unassigned. As the
// suite keeps its occupants, the name is a surname (or a firm's name) and the salutation code
// gives the titles and the initials in front of it: "Mr. and Mrs. N.E. " + "Lindqvist" on
// the review screen, "N.E. Lindqvist" in the report.
struct DemoUnit {
  std::string_view id;
  std::string_view name;        // code page 437, at most 15 characters
  std::string_view salutation;  // the suite's salutation code: title digits, initials
  std::string_view street;
  std::string_view phone;                  // 10 or 7 digits
  int start_year, start_month, start_day;  // 0: no start date set
  int end_year, end_month, end_day;        // 0: no end date set
  std::string_view rent;
};

// The occupant record: name, salutation, three address lines, account code, phone, balance.
constexpr std::string_view kOccupantLayout = "15,6,30,30,30,4,10,8";
// The term record: monthly rent, start date, end date, deposit.
constexpr std::string_view kTermLayout = "8,3,3,8";

// Names are code page 437 bytes: \x81 is u umlaut, \xA4 n tilde, \x82 e acute.
const std::vector<DemoUnit> kUnits = {
    {"A101", "Okafor", "1C", "Flat A101", "5550143921", 93, 4, 1, 97, 3, 31, "650.00"},
    {"A102", "Lindqvist", "12NE", "Flat A102", "5550178802", 94, 9, 15, 96, 9, 14, "650.00"},
    {"A103", "", "", "", "", 0, 0, 0, 0, 0, 0, ""},
    {"A104", "Brennan", "21", "Flat A104", "5550190017", 95, 1, 1, 0, 0, 0, "675.00"},
    {"A105", "Nakamura", "3Y", "Flat A105", "5551234", 92, 6, 1, 98, 5, 31, "675.00"},
    {"A106", "M\x81ller", "4AM", "Flat A106", "5550112233", 95, 11, 5, 96, 11, 4, "690.00"},
    {"A201", "Doyle", "1J", "Flat A201", "5557654", 90, 1, 1, 99, 12, 31, "720.00"},
    {"A202",
     "Pe\xA4"
     "a",
     "3R", "Flat A202", "5550165540", 96, 2, 29, 97, 2, 28, "720.00"},
    {"A203", "Adeyemi", "5", "Flat A203", "5550139876", 91, 7, 7, 0, 0, 0, "740.00"},
    {"A204", "", "", "", "", 0, 0, 0, 0, 0, 0, ""},
    {"A205", "Fischer", "4P", "Flat A205", "5550120001", 94, 3, 12, 97, 3, 11, "740.00"},
    {"A206", "Dubois", "3C", "Flat A206", "5559988", 95, 8, 1, 96, 7, 31, "760.00"},
    {"B101", "Kowalski", "1J", "Flat B101", "5550147474", 89, 10, 1, 0, 0, 0, "610.00"},
    {"B102", "O'Neill", "2M", "Flat B102", "5550151515", 93, 5, 20, 96, 5, 19, "610.00"},
    {"B103", "Singh", "12HP", "Flat B103", "5550162626", 94, 12, 1, 97, 11, 30, "630.00"},
    {"B104", "", "", "", "", 0, 0, 0, 0, 0, 0, ""},
    {"B201", "Rossi", "1M", "Flat B201", "5553030", 95, 6, 15, 98, 6, 14, "655.00"},
    {"B202", "Andersen", "3L", "Flat B202", "5550174747", 0, 0, 0, 0, 0, 0, "655.00"},
    {"B203", "Mbeki", "1T", "Flat B203", "5550185858", 92, 2, 1, 95, 1, 31, "670.00"},
    {"B204", "Caf\x82 Nero Ltd", "", "Flat B204", "5550196969", 96, 1, 8, 99, 1, 7, "670.00"},
    {"SHOP1", "Quayside Books", "", "Shop 1, Quay Parade", "5550201010", 90, 4, 1, 0, 0, 0,
     "1200.00"},
    {"SHOP2", "Gull & Anchor", "", "Shop 2, Quay Parade", "5550202020", 93, 10, 1, 98, 9, 30,
     "1350.00"},
    {"SHOP3", "", "", "", "", 0, 0, 0, 0, 0, 0, ""},
    {"KIOSK", "Patel", "1R", "The Kiosk, Quay Parade", "5554455", 95, 4, 1, 96, 3, 31, "300.00"},
    {"GARAGE1", "Okafor", "1C", "Garage 1, Mill Lane", "5550143921", 93, 4, 1, 0, 0, 0, "45.00"},
    {"GARAGE2", "", "", "", "", 0, 0, 0, 0, 0, 0, ""},
    {"PH-A", "Whitford", "2G", "Penthouse A", "5550999001", 94, 7, 1, 99, 6, 30, "1850.00"},
    {"PH-B", "Whitford", "4H", "Penthouse B", "5550999002", 94, 7, 1, 99, 6, 30, "1850.00"},
    {"STORE-9", "", "", "", "", 0, 0, 0, 0, 0, 0, ""},
    {"OFFICE", "Estate Office", "", "Estate Office, Mill Lane", "5550100000", 88, 1, 1, 0, 0, 0,
     "0.00"},
};

std::string LeftJustified(std::string_view text, size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

std::string RightJustified(std::string_view text, size_t width) {
  std::string field(text.substr(0, width));
  return std::string(width - field.size(), ' ') + field;
}

// The suite's 3-byte date: year - 15, month + 64, day + 64; three blanks when unset.
std::string PackedDate(int year, int month, int day) {
  if (year == 0) return "   ";
  return {static_cast<char>(year - 15), static_cast<char>(month + 64), static_cast<char>(day + 64)};
}

// The occupant record of the unit at record number n.
std::string OccupantRecord(const DemoUnit& unit, int n) {
  if (unit.name.empty()) return std::string(15 + 6 + 30 * 3 + 4 + 10 + 8, ' ');
  std::string account = std::to_string(1000 + n);
  account[0] = 'R';
  return LeftJustified(unit.name, 15) + LeftJustified(unit.salutation, 6) +
         LeftJustified(unit.street, 30) + LeftJustified("Harbourside Gardens", 30) +
         LeftJustified("Port Ellis  PE4 2QT", 30) + LeftJustified(account, 4) +
         // A 7-digit number (no area code) is kept right-aligned, so that it shows as
         // "(   )555-1234" and not with its digits spilling into the area code.
         RightJustified(unit.phone, 10) + RightJustified("0.00", 8);
}

std::string TermRecord(const DemoUnit& unit) {
  if (unit.name.empty()) return std::string(8 + 3 + 3 + 8, ' ');
  return RightJustified(unit.rent, 8) +
         PackedDate(unit.start_year, unit.start_month, unit.start_day) +
         PackedDate(unit.end_year, unit.end_month, unit.end_day) + RightJustified(unit.rent, 8);
}

std::string ContextText() {
  std::string text =
      "# Suite context of the Harbourside Gardens demo suite.\n"
      "# One Key=Value a line; the value is everything after the first '='.\n"
      "AsOfDate=04-01-1996\n"
      "TitleLine1=Harbourside Gardens Estate\n"
      "TitleLine2=Residential & Commercial Lettings\n"
      "OccupantNoun=Tenant\n"
      "UnitNoun=Unit\n"
      "TermNoun=Lease\n"
      "DataPath=DATA/\n"
      "EnterKeyName=Enter\n"
      "\n"
      "# Colours: every text stands out from the background it is drawn on.\n"
      "ColorAccentBack=2\n"
      "ColorFrame=3\n"
      "ColorHeading=10\n"
      "ColorLabel=11\n"
      "ColorText=15\n"
      "ColorTitle=1\n"
      "ColorNotice=12\n"
      "ColorItem=14\n"
      "ColorErrorBack=3\n"
      "\n"
      "# Cursor scan lines of a colour text screen: underline to overwrite, half block to insert.\n"
      "CursorTopOverwrite=6\n"
      "CursorBottom=7\n"
      "CursorTopInsert=3\n"
      "\n"
      "# The suite's shared files: channel 1 the tenants, channel 2 the leases.\n"
      "OccupantFile=";
  text += kDemoOccupantFile;
  text += "\nOccupantLayout=";
  text += kOccupantLayout;
  text += "\nTermFile=";
  text += kDemoTermFile;
  text += "\nTermLayout=";
  text += kTermLayout;
  text +=
      "\nTermStartField=2\n"
      "TermEndField=3\n"
      "\n"
      "# The units; the position of a unit is its record number in every file of the suite.\n"
      "UnitCount=" +
      std::to_string(kUnits.size()) + "\n";
  for (size_t i = 0; i < kUnits.size(); ++i) {
    text += "UnitNumbers." + std::to_string(i + 1) + "=" + std::string(kUnits[i].id) + "\n";
  }
  text +=
      "\n"
      "# Values of the suite's other programs, carried along unread.\n"
      "LedgerPath=LEDGER/\n"
      "RentDueDay=1\n"
      "EstateOfficePhone=(555)010-0000\n";
  return text;
}

// The seven captions, at most 20 characters each: what the estate office notes of a unit.
const std::vector<std::string_view> kDemoCaptions = {
    "Keys issued",  "Parking bay",       "Pets", "Emergency contact", "Meter numbers",
    "Access notes", "Maintenance notes",
};

// The profiles of about a third of the units, under the captions the estate office uses:
// keys issued, parking bay, pets, emergency contact, meter numbers (30 places each), access
// notes and maintenance notes (50 places each).
struct DemoProfile {
  std::string_view id;
  std::array<std::string_view, kProfileFieldCount> fields;
};

const std::vector<DemoProfile> kProfiles = {
    {"A101",
     {"2 front door, 1 mailbox", "Bay 14 (covered)", "1 cat (Miso)", "Ada Okafor (555)014-3922",
      "E 40117823 / G 99120045", "Key safe by the rear door, code from the office",
      "Boiler serviced 02-1996; bathroom tap drips"}},
    {"A102",
     {"2 front door", "Bay 15", "None", "Nils Lindqvist (555)017-0001", "E 40117824 / G 99120046",
      "Intercom buzzer 2 does not ring; knock", "Repainted 09-1994"}},
    {"A103",
     {"All keys with the office", "", "", "", "E 40117825 / G 99120047",
      "Empty: viewings by appointment only", "Carpets to be replaced before the next let"}},
    {"A105",
     {"1 front door", "None", "2 budgies", "Ken Nakamura (555)123-0099", "E 40117827",
      "Ground floor, wheelchair ramp at the side door", ""}},
    {"A203",
     {"3 front door, 2 garden gate", "Bays 20 and 21", "Dog (Labrador, Bruno)",
      "Tunde Adeyemi (555)013-9800", "E 40117840 / G 99120062",
      "Garden gate padlock: spare key in the office", "Fence panel loose at the back, reported"}},
    {"A206",
     {"1 front door", "Bay 3", "None", "Luc Dubois (555)998-0010", "E 40117843 / G 99120065", "",
      "Window catch in the bedroom replaced 07-1995"}},
    {"B103",
     {"2 front door, 1 bike store", "Bike store only", "None", "Priya Singh (555)016-2700",
      "E 40117903 / G 99120103", "Bike store code changes every quarter",
      "Extractor fan in the kitchen noisy"}},
    {"B204",
     {"4 shop door, 1 shutter", "Loading bay, 7 to 10 am", "None", "Manager (555)019-6970",
      "E 40117915 (3-phase)", "Shutter opens from inside only; alarm code: staff",
      "Grease trap emptied monthly by contractor"}},
    {"SHOP2",
     {"2 front, 1 cellar", "None", "Pub cat (Admiral)", "Landlord (555)020-2021",
      "E 40118002 / G 99120201", "Cellar hatch on Quay Parade: deliveries Tue, Fri",
      "Cellar pump checked 01-1996; next check 07-1996"}},
    {"GARAGE2",
     {"1 up-and-over door", "Garage itself", "", "", "E 40118110 (shared)",
      "Vacant; door sticks in wet weather", "Roof felt patched 11-1995"}},
    {"PH-A",
     {"2 front door, 1 roof terrace", "Bays 1 and 2", "None", "Henry Whitford (555)099-9002",
      "E 40118201 / G 99120301", "Roof terrace door: spare key with the concierge",
      "Lift service contract renewed 06-1995"}},
};

// UNITDS.DAT: each profile at its unit's record; the records in between are zero bytes, as
// the program leaves the records a write past the end skips, and read as blank profiles.
std::string DemoProfilesFile() {
  std::string bytes;
  for (const DemoProfile& profile : kProfiles) {
    size_t n = 0;
    while (kUnits[n].id != profile.id) ++n;
    ProfileRecord record = BlankProfile(std::string(profile.id));
    for (int i = 1; i <= kProfileFieldCount; ++i) record.Field(i) = profile.fields[i - 1];
    const size_t offset = n * kProfileRecordLength;
    if (bytes.size() < offset + kProfileRecordLength) bytes.resize(offset + kProfileRecordLength);
    bytes.replace(offset, kProfileRecordLength, EncodeProfile(record));
  }
  return bytes;
}

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) {
    error = path.string() + ": cannot write the file";
    return false;
  }
  return true;
}

// The program's captions file in the data folder: one caption a line, each ended by CR LF.
bool WriteDemoCaptions(const std::filesystem::path& data_folder, std::string& error) {
  std::string lines;
  for (std::string_view caption : kDemoCaptions) {
    lines += caption;
    lines += "\r\n";
  }
  return WriteBytes(data_folder / "UPROF.DAT", lines, error);
}

}  // namespace

const std::vector<DemoUnitToTry>& DemoUnitsToTry() {
  static const std::vector<DemoUnitToTry> units = {
      {"A101", "a tenant, a lease and a profile"},
      {"A103", "no tenant; the office's notes kept all the same"},
      {"B101", "a tenant without a profile yet"},
      {"SHOP2", "a shop let to a firm"},
      {"GARAGE1", "seven characters: the search starts without Enter"},
  };
  return units;
}

bool WriteDemoSuite(const std::string& folder, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path root(folder);
  std::error_code failure;
  if (fs::exists(root / kDemoContextFile, failure)) {
    error = folder + ": already holds a suite; a demo is never written over";
    return false;
  }
  fs::create_directories(root / kDemoDataFolder, failure);
  if (failure) {
    error = (root / kDemoDataFolder).string() + ": cannot create the folder: " + failure.message();
    return false;
  }
  std::string occupants;
  std::string terms;
  for (size_t i = 0; i < kUnits.size(); ++i) {
    occupants += OccupantRecord(kUnits[i], static_cast<int>(i + 1));
    terms += TermRecord(kUnits[i]);
  }
  return WriteBytes(root / kDemoOccupantFile, occupants, error) &&
         WriteBytes(root / kDemoTermFile, terms, error) &&
         WriteDemoCaptions(root / kDemoDataFolder, error) &&
         WriteBytes(root / kDemoDataFolder / kProfileFileName, DemoProfilesFile(), error) &&
         WriteBytes(root / kDemoContextFile, ContextText(), error);
}

}  // namespace unitprof
