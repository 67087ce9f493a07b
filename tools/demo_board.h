// Writers of the board's file formats, and a complete demo board built with them.
//
// Every function here writes bytes exactly as the program expects to find them on a
// PCBoard system: RECORDS.DAT, the PCBoard user file, PCBOARD.DAT, the Maravind
// configuration, the form templates and VARNEK.CNF. Byte strings are held in
// std::string (one char per byte, code page 437 where text). Writers throw
// std::runtime_error naming the file when it cannot be written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

// ---- Sizes and offsets -------------------------------------------------------

inline constexpr std::size_t kFormRecordSize = 23066;
inline constexpr std::size_t kUserRecordSize = 400;
inline constexpr std::size_t kVarnekCnfSize = 768;

inline constexpr int kFormCount = 3;         // forms in a record
inline constexpr int kAnswersPerForm = 30;   // answers in a form
inline constexpr std::size_t kAnswerSize = 256;  // length byte + 255 positions
inline constexpr std::size_t kFormSize = kAnswersPerForm * kAnswerSize;  // 7680

// FormRecord fields.
inline constexpr std::size_t kFormUserNameOffset = 0;
inline constexpr std::size_t kNameWidth = 25;
inline constexpr std::size_t kFormLevelOffset = 25;
inline constexpr std::size_t kFormAnswersOffset = 26;

// Byte offset of answer `answer` (1 to 30) of form `form` (1 to 3) in a FormRecord.
constexpr std::size_t AnswerOffset(int form, int answer) {
  return kFormAnswersOffset + static_cast<std::size_t>(form - 1) * kFormSize +
         static_cast<std::size_t>(answer - 1) * kAnswerSize;
}

// UserRecord fields: offset and width.
struct Field {
  std::size_t offset;
  std::size_t width;
};
inline constexpr Field kUserName{0, 25};
inline constexpr Field kUserCity{25, 24};
inline constexpr Field kUserPassword{49, 12};
inline constexpr Field kUserDataPhone{61, 13};
inline constexpr Field kUserPhone{74, 13};
inline constexpr Field kUserLastDateOn{87, 6};   // YYMMDD
inline constexpr Field kUserLastTimeOn{93, 5};   // HH:MM
inline constexpr Field kUserExpertMode{98, 1};   // 'Y' or 'N'
inline constexpr Field kUserProtocol{99, 1};
inline constexpr Field kUserBitFlags{100, 1};
inline constexpr Field kUserLastDirScan{101, 6};  // YYMMDD
inline constexpr Field kUserSecurityLevel{107, 1};
inline constexpr Field kUserTimesOn{108, 2};     // little-endian word
inline constexpr Field kUserPageLength{110, 1};
inline constexpr Field kUserUploads{111, 2};     // little-endian word
inline constexpr Field kUserDownloads{113, 2};   // little-endian word
inline constexpr Field kUserComment{123, 30};
inline constexpr Field kUserSysopComment{153, 30};
inline constexpr Field kUserRegExpDate{185, 6};  // YYMMDD

// VARNEK.CNF fields: three strings of 256 bytes.
inline constexpr std::size_t kCnfPcboardDatOffset = 0;
inline constexpr std::size_t kCnfUserFileOffset = 256;
inline constexpr std::size_t kCnfFormConfigOffset = 512;

// ---- Field helpers -----------------------------------------------------------

// `text` cut to `width` bytes or padded on the right with blanks to it.
std::string FixedField(std::string_view text, std::size_t width);

// A string field of `size` bytes (2 to 256): a length byte, the text cut to size - 1
// characters, and zero bytes in every position after the text.
std::string LengthPrefixed(std::string_view text, std::size_t size = 256);

// The lines joined, each one ended with CR LF.
std::string CrlfLines(const std::vector<std::string>& lines);

// ---- Callers and records -----------------------------------------------------

struct Caller {
  std::string name;  // as PCBoard stores it (upper case); cut/padded to 25
  std::uint8_t level = 10;
  std::string city;
  std::string password;
  std::string phone;       // home / voice
  std::string data_phone;  // business / data
  char protocol = 'Z';
  std::string user_comment;
  std::string sysop_comment;
  // Answers of forms 1 to 3; at most 30 each are written, each cut to 255 characters.
  // A form whose answer 1 is empty counts as not completed.
  std::array<std::vector<std::string>, kFormCount> answers;
  // Other user-record fields, written where the layout has them.
  std::string last_date_on = "261221";  // YYMMDD
  std::string last_time_on = "21:30";   // HH:MM
  char expert_mode = 'N';
  std::uint16_t times_on = 1;
  std::uint16_t uploads = 0;
  std::uint16_t downloads = 0;
  // When exactly 400 bytes: the user record to start from, with the fields above laid
  // over it; every other byte is carried as it stands. Otherwise a plain record is used.
  std::string user_record_base;
};

// One 23066-byte record of RECORDS.DAT.
std::string FormRecordBytes(const Caller& caller);

// One 400-byte record of the PCBoard user file.
std::string UserRecordBytes(const Caller& caller);

// ---- File writers ------------------------------------------------------------

void WriteTextFile(const std::filesystem::path& path, std::string_view bytes);
std::string ReadFileBytes(const std::filesystem::path& path);

// RECORDS.DAT: one FormRecord per caller, in the order given.
void WriteRecordsDat(const std::filesystem::path& path, const std::vector<Caller>& callers);

// The PCBoard user file: one UserRecord per caller, in the order given.
void WriteUserFile(const std::filesystem::path& path, const std::vector<Caller>& callers);

// PCBOARD.DAT: CR LF text lines of PCBoard configuration values, with
// `user_file_path` (a DOS path, written as given) on line 29.
std::vector<std::string> PcboardDatLines(std::string_view user_file_path);
void WritePcboardDat(const std::filesystem::path& path, std::string_view user_file_path);

// The Maravind configuration file.
struct FormEntry {
  std::string template_path;  // DOS path, written as given
  std::string entry_text;
  bool entry_flag = false;
};
struct MaravindConfig {
  std::string title = "Maravind 2.10 configuration";  // line 1, never read
  int form_count = -1;  // line 2; -1 writes the number of entries
  bool flag1 = true;    // lines 3 to 5
  bool flag2 = false;
  bool flag3 = true;
  int number_value = 30;                     // line 6
  std::string text_value = "Sysop";          // line 7
  std::vector<FormEntry> forms;              // lines 8 onward, three per form
};
// The file's lines: flags as "Yes"/"No", numbers in decimal.
std::vector<std::string> MaravindConfigLines(const MaravindConfig& config);
void WriteMaravindConfig(const std::filesystem::path& path, const MaravindConfig& config);
void WriteMaravindConfig(const std::filesystem::path& path, const std::vector<FormEntry>& forms);

// VARNEK.CNF: 768 bytes, three length-prefixed fields of 256 bytes, zero filled.
std::string VarnekCnfBytes(std::string_view pcboard_dat, std::string_view user_file,
                           std::string_view form_config);
void WriteVarnekCnf(const std::filesystem::path& path, std::string_view pcboard_dat,
                    std::string_view user_file, std::string_view form_config);

// ---- The demo board ----------------------------------------------------------

// Where the board's files lie on disk, relative to the board directory.
inline constexpr const char* kRecordsDatFile = "RECORDS.DAT";
inline constexpr const char* kVarnekCnfFile = "VARNEK.CNF";
inline constexpr const char* kPcboardDatFile = "PCB/PCBOARD.DAT";
inline constexpr const char* kUserFile = "PCB/USERS";
inline constexpr const char* kFormConfigFile = "MARAVIND/MARAVIND.CFG";
inline constexpr std::array<const char*, kFormCount> kTemplateFiles = {
    "MARAVIND/FORM1.TXT", "MARAVIND/FORM2.ANS", "MARAVIND/FORM3.TXT"};

// The DOS names stored inside the board's files (relative to the board directory,
// which is the program's current directory). Their case differs from the disk's in
// places, so that they resolve only through case-insensitive matching.
inline constexpr const char* kPcboardDatDosPath = "PCB\\PCBOARD.DAT";
inline constexpr const char* kUserFileDosPath = "pcb\\users";
inline constexpr const char* kFormConfigDosPath = "Maravind\\Maravind.Cfg";
inline constexpr std::array<const char*, kFormCount> kTemplateDosPaths = {
    "MARAVIND\\FORM1.TXT", "maravind\\Form2.Ans", "MARAVIND\\FORM3.TXT"};

// The callers of the demo RECORDS.DAT (45, in file order) and the records of its user
// file (in file order). Every RECORDS.DAT caller has a user record except
// kCallerWithoutUser (the user file holds the name only in mixed case, which does not
// match); kCallerTwiceInUsers has two user records, the first one being the match.
std::vector<Caller> DemoCallers();
std::vector<Caller> DemoUsers();
inline constexpr const char* kCallerWithoutUser = "KAREN O'NEIL";
inline constexpr const char* kCallerTwiceInUsers = "JOHN SMITH";
inline constexpr const char* kCallerWithAccents = "RAM\xA2N NU\xA5" "EZ";

// The form templates: form 1 plain text, form 2 with ANSI colours and cursor
// positioning, form 3 plain text ending in a Ctrl-Z with text after it that is
// never shown.
std::string TemplateBytes(int form);

struct DemoBoard {
  std::filesystem::path dir;
  std::vector<std::filesystem::path> files;  // every file written
  std::size_t records = 0;                   // records in RECORDS.DAT
  std::size_t users = 0;                     // records in the user file
};

// Writes the whole board into `dir` (created if missing): RECORDS.DAT, the user
// file, PCBOARD.DAT, the Maravind configuration, three templates and, unless
// `write_cnf` is false, VARNEK.CNF naming them (without it, a VARNEK.CNF already in
// `dir` is removed, so that the program asks its first-run questions). Same bytes on
// every run.
DemoBoard MakeDemoBoard(const std::filesystem::path& dir, bool write_cnf = true);

// The same board with RECORDS.DAT holding `count` generated callers and the user file
// one record for each, written record by record (never held in memory).
DemoBoard MakeBigBoard(const std::filesystem::path& dir, std::size_t count,
                       bool write_cnf = true);

// Caller `index` (0-based) of a big board.
Caller BigCaller(std::size_t index);

}  // namespace demo
