#include "toolkit/credits.h"

#include "platform/pc/keyboard.h"
#include "platform/pc/text_console.h"
#include "platform/process.h"
#include "toolkit/screen.h"

namespace {

struct CreditsRecord {
  std::string ProgVersion;  // 20
  std::string ProgDate;     // 20
  std::string ProgName;     // 8
  std::string ProgTitle;    // 70
  std::string ProgAuthor;   // 50
  std::string ProgEdition;  // 20
  std::string ProgYear;     // 4
  std::string ProgContact;  // 50
  std::string ProgStatus;   // 20
};
CreditsRecord credits;

// The author's postal address for the reminder, indented by 10 blanks.
const char* const ExitAddress[3] = {
    "          1 Example Street",
    "          00000 Sampletown",
    "          Nowhereland",
};

void Assign(std::string* field, std::string_view text, size_t max) {
  *field = std::string(text.substr(0, max));
}

}  // namespace

void SetProgVersion(std::string_view text) { Assign(&credits.ProgVersion, text, 20); }
void SetProgDate(std::string_view text) { Assign(&credits.ProgDate, text, 20); }
void SetProgName(std::string_view text) { Assign(&credits.ProgName, text, 8); }
void SetProgTitle(std::string_view text) { Assign(&credits.ProgTitle, text, 70); }
void SetProgEdition(std::string_view text) { Assign(&credits.ProgEdition, text, 20); }
void SetProgYear(std::string_view text) { Assign(&credits.ProgYear, text, 4); }

const std::string& GetProgVersion() { return credits.ProgVersion; }
const std::string& GetProgName() { return credits.ProgName; }
const std::string& GetProgTitle() { return credits.ProgTitle; }

void InitCredits() {
  SetProgVersion("0.00\xE1test");
  SetProgDate("01.01.1980");
  SetProgName("NONAME");
  SetProgTitle("Nothing_doing_program");
  Assign(&credits.ProgAuthor, "DEZAZUR Team, tool makers at node 9:999/999", 50);
  SetProgEdition("Grumbo");
  SetProgYear("1980");
  Assign(&credits.ProgContact, "DEZAZUR Team, 9:999/999 DezazurNet (Nowhereland)", 50);
  Assign(&credits.ProgStatus, "FREEWARE", 20);
}

void ShowCredits() {
  platform::ClrScr();
  platform::SetTextAttr(0x07);
  WriteHiAt(1, 1,
            "The " + credits.ProgName + " " + credits.ProgTitle + ", v" + credits.ProgVersion);
  WriteHiAt(1, 2,
            credits.ProgEdition + " version. Written " + credits.ProgYear + " by " +
                credits.ProgAuthor + CR + LF);
  platform::WriteLn("Please send bug reports to " + credits.ProgContact);
  platform::WriteLn("This version is " + credits.ProgStatus + " - Released " + credits.ProgDate);
  platform::WriteLn();
}

void ExitProgram(uint8_t code) {
  platform::WriteLn();
  WriteHiAt(platform::WhereX(), platform::WhereY(),
            std::string("*** Have you sent a postcard to the Author ?"
                        "?!!") +
                CR + LF + LF);
  platform::Write("Remember: ");
  platform::HighVideo();
  // The name is the credit up to its first comma; without one, no name.
  const size_t comma = credits.ProgAuthor.find(',');
  platform::WriteLn(comma == std::string::npos ? "" : credits.ProgAuthor.substr(0, comma));
  for (const char* line : ExitAddress) platform::WriteLn(line);
  platform::WriteLn();
  platform::LowVideo();
  platform::Halt(code);
}

void WaitKey() { platform::ReadKey(); }
