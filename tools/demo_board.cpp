#include "demo_board.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace demo {
namespace fs = std::filesystem;

// ---- Field helpers -----------------------------------------------------------

std::string FixedField(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, std::min(text.size(), width)));
  field.resize(width, ' ');
  return field;
}

std::string LengthPrefixed(std::string_view text, std::size_t size) {
  if (size < 2 || size > 256) throw std::invalid_argument("LengthPrefixed: size must be 2 to 256");
  const std::size_t length = std::min(text.size(), size - 1);
  std::string field(size, '\0');
  field[0] = static_cast<char>(static_cast<unsigned char>(length));
  field.replace(1, length, text.substr(0, length));
  return field;
}

std::string CrlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

namespace {

void Put(std::string& record, Field field, std::string_view text) {
  record.replace(field.offset, field.width, FixedField(text, field.width));
}

void PutWord(std::string& record, Field field, std::uint16_t value) {
  record[field.offset] = static_cast<char>(value & 0xFF);
  record[field.offset + 1] = static_cast<char>(value >> 8);
}

void PutByte(std::string& record, Field field, std::uint8_t value) {
  record[field.offset] = static_cast<char>(value);
}

// Opens `path` for writing, truncating it; throws naming the file on failure.
std::ofstream OpenForWriting(const fs::path& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + path.string());
  return out;
}

void Write(std::ofstream& out, std::string_view bytes, const fs::path& path) {
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void Finish(std::ofstream& out, const fs::path& path) {
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// ---- Records -----------------------------------------------------------------

std::string FormRecordBytes(const Caller& caller) {
  std::string record(kFormRecordSize, '\0');
  record.replace(kFormUserNameOffset, kNameWidth, FixedField(caller.name, kNameWidth));
  record[kFormLevelOffset] = static_cast<char>(caller.level);
  for (int form = 1; form <= kFormCount; ++form) {
    const auto& answers = caller.answers[static_cast<std::size_t>(form - 1)];
    const int count = std::min(static_cast<int>(answers.size()), kAnswersPerForm);
    for (int answer = 1; answer <= count; ++answer)
      record.replace(AnswerOffset(form, answer), kAnswerSize,
                     LengthPrefixed(answers[static_cast<std::size_t>(answer - 1)], kAnswerSize));
  }
  return record;
}

std::string UserRecordBytes(const Caller& caller) {
  std::string record;
  if (caller.user_record_base.size() == kUserRecordSize) {
    record = caller.user_record_base;
  } else {
    // A plain record: numbers zero, the text fields PCBoard keeps blank-padded.
    record.assign(kUserRecordSize, '\0');
    Put(record, kUserLastDirScan, caller.last_date_on);
    Put(record, kUserRegExpDate, "000000");
    PutByte(record, kUserPageLength, 23);
  }
  Put(record, kUserName, caller.name);
  Put(record, kUserCity, caller.city);
  Put(record, kUserPassword, caller.password);
  Put(record, kUserDataPhone, caller.data_phone);
  Put(record, kUserPhone, caller.phone);
  Put(record, kUserLastDateOn, caller.last_date_on);
  Put(record, kUserLastTimeOn, caller.last_time_on);
  Put(record, kUserExpertMode, std::string(1, caller.expert_mode));
  Put(record, kUserProtocol, std::string(1, caller.protocol));
  PutByte(record, kUserSecurityLevel, caller.level);
  PutWord(record, kUserTimesOn, caller.times_on);
  PutWord(record, kUserUploads, caller.uploads);
  PutWord(record, kUserDownloads, caller.downloads);
  Put(record, kUserComment, caller.user_comment);
  Put(record, kUserSysopComment, caller.sysop_comment);
  return record;
}

// ---- File writers ------------------------------------------------------------

void WriteTextFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out = OpenForWriting(path);
  Write(out, bytes, path);
  Finish(out, path);
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

void WriteRecordsDat(const fs::path& path, const std::vector<Caller>& callers) {
  std::ofstream out = OpenForWriting(path);
  for (const Caller& caller : callers) Write(out, FormRecordBytes(caller), path);
  Finish(out, path);
}

void WriteUserFile(const fs::path& path, const std::vector<Caller>& callers) {
  std::ofstream out = OpenForWriting(path);
  for (const Caller& caller : callers) Write(out, UserRecordBytes(caller), path);
  Finish(out, path);
}

std::vector<std::string> PcboardDatLines(std::string_view user_file_path) {
  std::vector<std::string> lines = {
      "*** PCBoard Version 15.0 data file ***",  // 1 version identification
      "SYSOP",                                   // 2 sysop display name
      "RIVERGATE",                               // 3 sysop password
      "0",                                       // 4 use real name
      "-1",                                      // 5 use graphics
      "100",                                     // 6 level to read all comments
      "100",                                     // 7 level to read all mail
      "110",                                     // 8 sysop level
      "100",                                     // 9 level to copy or move messages
  };
  // 10 to 24: security levels of the sysop functions.
  for (int function = 1; function <= 15; ++function) lines.push_back(function <= 4 ? "100" : "110");
  lines.push_back("C:\\PCB\\HELP\\");     // 25
  lines.push_back("C:\\PCB\\SEC\\");      // 26
  lines.push_back("C:\\PCB\\CHAT\\");     // 27
  lines.push_back("C:\\PCB\\PCBTEXT");    // 28
  lines.emplace_back(user_file_path);     // 29 the user file
  lines.push_back("C:\\PCB\\MAIN\\USERS.INF");
  lines.push_back("C:\\PCB\\MAIN\\CALLER");
  lines.push_back("C:\\PCB\\MAIN\\CNAMES");
  lines.push_back("C:\\PCB\\MAIN\\PWRD");
  lines.push_back("C:\\PCB\\MAIN\\FSEC");
  lines.push_back("C:\\PCB\\MAIN\\UPSEC");
  lines.push_back("C:\\PCB\\MAIN\\TCAN");
  lines.push_back("C:\\PCB\\MAIN\\WELCOME");
  lines.push_back("C:\\PCB\\MAIN\\NEWUSER");
  lines.push_back("C:\\PCB\\MAIN\\CLOSED");
  lines.push_back("C:\\PCB\\MAIN\\WARNING");
  lines.push_back("C:\\PCB\\MAIN\\EXPIRED");
  lines.push_back("C:\\PCB\\MAIN\\USERNET.XXX");
  lines.push_back("C:\\PCB\\MAIN\\CNFN");
  lines.push_back("2");      // COM port
  lines.push_back("38400");  // opening baud rate
  lines.push_back("-1");     // lock opening rate
  lines.push_back("ATZ");    // modem initialization
  lines.push_back("ATH1");   // modem off-hook string
  lines.push_back("Rivergate BBS");  // board name
  return lines;
}

void WritePcboardDat(const fs::path& path, std::string_view user_file_path) {
  WriteTextFile(path, CrlfLines(PcboardDatLines(user_file_path)));
}

std::vector<std::string> MaravindConfigLines(const MaravindConfig& config) {
  const auto yes_no = [](bool flag) { return std::string(flag ? "Yes" : "No"); };
  const int count = config.form_count >= 0 ? config.form_count : static_cast<int>(config.forms.size());
  std::vector<std::string> lines = {
      config.title,
      std::to_string(count),
      yes_no(config.flag1),
      yes_no(config.flag2),
      yes_no(config.flag3),
      std::to_string(config.number_value),
      config.text_value,
  };
  for (const FormEntry& entry : config.forms) {
    lines.push_back(entry.template_path);
    lines.push_back(entry.entry_text);
    lines.push_back(yes_no(entry.entry_flag));
  }
  return lines;
}

void WriteMaravindConfig(const fs::path& path, const MaravindConfig& config) {
  WriteTextFile(path, CrlfLines(MaravindConfigLines(config)));
}

void WriteMaravindConfig(const fs::path& path, const std::vector<FormEntry>& forms) {
  MaravindConfig config;
  config.forms = forms;
  WriteMaravindConfig(path, config);
}

std::string VarnekCnfBytes(std::string_view pcboard_dat, std::string_view user_file,
                           std::string_view form_config) {
  return LengthPrefixed(pcboard_dat) + LengthPrefixed(user_file) + LengthPrefixed(form_config);
}

void WriteVarnekCnf(const fs::path& path, std::string_view pcboard_dat, std::string_view user_file,
                    std::string_view form_config) {
  WriteTextFile(path, VarnekCnfBytes(pcboard_dat, user_file, form_config));
}

// ---- The demo board ----------------------------------------------------------

namespace {

template <typename T, std::size_t N>
const T& Pick(const std::array<T, N>& items, std::size_t index) {
  return items[index % N];
}

const std::array<const char*, 10> kReferrals = {
    "A friend at work", "BBS list in Boardwatch", "FidoNet echo", "Saw it on another board",
    "Local computer club", "Newspaper ad", "My brother", "The SysOp told me",
    "Computer Shopper", "Dialled it by mistake"};
const std::array<const char*, 8> kComputers = {
    "386DX-33, 4 MB", "Amiga 500", "486DX2-66", "Tandy 1000", "Atari ST",
    "IBM PS/2 Model 50", "Mac Classic", "286-12 clone"};
const std::array<const char*, 6> kModems = {"2400", "9600", "14400", "28800", "1200", "19200"};
const std::array<const char*, 9> kInterests = {
    "Games and doors", "Programming in C", "Ham radio", "Shareware", "Music files",
    "Chess", "Genealogy", "Flight simulators", "GIF pictures"};
const std::array<const char*, 7> kOtherBoards = {
    "Channel 1, Exec-PC", "None", "The Well", "Software Creations", "Local boards only",
    "Prodigy", "Too many to list"};
const std::array<const char*, 5> kSysopToo = {"No", "Yes, a WWIV board", "Not yet", "No", "Yes"};
const std::array<const char*, 8> kComments = {
    "Great board, keep it up!", "More file space please", "", "Thanks for the upgrade",
    "Can I get more time online?", "Love the ANSI screens", "None", "When is the next meeting?"};
const std::array<const char*, 6> kDoors = {"Legend of the Red Dragon", "TradeWars 2002",
                                           "Usurper", "BRE", "Solar Realms Elite", "None"};
const std::array<const char*, 6> kAdditions = {"More CD-ROMs", "Internet e-mail", "A second line",
                                               "More doors", "QWK mail", "Nothing, it's fine"};
const std::array<const char*, 5> kCallTimes = {"Evenings", "Late at night", "Weekends",
                                               "Lunch break", "Whenever the line is free"};
const std::array<const char*, 4> kRecommend = {"Yes", "Already did", "Maybe", "Yes!"};
const std::array<const char*, 8> kStreets = {
    "12 Oak Street", "4410 Elm Avenue", "77 Harbour Road", "901 Main St. Apt 3",
    "18 Mill Lane", "2500 Lakeshore Dr.", "6 Church Square", "315 Pine Court"};
const std::array<const char*, 4> kPayments = {"Check", "Money order", "Cash by mail", "Credit card"};
const std::array<char, 5> kProtocols = {'Z', 'Y', 'X', 'K', 'G'};
const std::array<std::uint8_t, 10> kLevels = {10, 20, 10, 30, 10, 50, 20, 10, 100, 15};
// Forms completed, one bit per form (bit 0 = form 1).
const std::array<int, 10> kFormMasks = {7, 1, 3, 0, 5, 1, 7, 2, 1, 6};

struct Person {
  const char* name;
  const char* city;
};

const std::array<Person, 45> kPeople = {{
    {"JOHN SMITH", "BOSTON, MA"},
    {"MARY JOHNSON", "PORTLAND, OR"},
    {kCallerWithAccents, "M\xA0LAGA, ESPA\xA5" "A"},
    {"DAVID BROWN", "AUSTIN, TX"},
    {"SUSAN MILLER", "SALT LAKE CITY, UTAH USA"},  // fills the 24 positions
    {kCallerWithoutUser, "CORK, IRELAND"},
    {"ROBERT WILSON", "TORONTO, ON"},
    {"LINDA MOORE", "TULSA, OK"},
    {"JAMES TAYLOR", "CHAPEL HILL, NC"},
    {"PATRICIA ANDERSON", "DULUTH, MN"},
    {"MICHAEL THOMAS", "SPOKANE, WA"},
    {"BARBARA JACKSON", "MACON, GA"},
    {"WILLIAM WHITE", "FRESNO, CA"},
    {"ELIZABETH HARRIS", "BANGOR, ME"},
    {"RICHARD MARTIN", "PEORIA, IL"},
    {"JENNIFER THOMPSON", "BOISE, ID"},
    {"CHARLES GARCIA", "EL PASO, TX"},
    {"MARIA MARTINEZ", "SANTA FE, NM"},
    {"JOSEPH ROBINSON", "DAYTON, OH"},
    {"NANCY CLARK", "RENO, NV"},
    {"THOMAS RODRIGUEZ", "TAMPA, FL"},
    {"LISA LEWIS", "BILLINGS, MT"},
    {"CHRISTOPHER LEE", "OMAHA, NE"},
    {"BETTY WALKER", "MOBILE, AL"},
    {"DANIEL HALL", "ERIE, PA"},
    {"HELEN ALLEN", "FARGO, ND"},
    {"MATTHEW YOUNG", "PROVO, UT"},
    {"SANDRA HERNANDEZ", "LAREDO, TX"},
    {"ANTHONY KING", "NEWARK, NJ"},
    {"DONNA WRIGHT", "ROANOKE, VA"},
    {"MARK LOPEZ", "YUMA, AZ"},
    {"CAROL HILL", "AKRON, OH"},
    {"MAXIMILIAN VANDERSTRAETEN", "GHENT, BELGIUM"},  // fills the 25 positions
    {"STEVEN SCOTT", "TOPEKA, KS"},
    {"RUTH GREEN", "LINCOLN, NE"},
    {"PAUL ADAMS", "MADISON, WI"},
    {"SHARON BAKER", "SAVANNAH, GA"},
    {"ANDREW GONZALEZ", "SAN ANTONIO, TX"},
    {"MICHELLE NELSON", "ANCHORAGE, AK"},
    {"JOSHUA CARTER", "BURLINGTON, VT"},
    {"LAURA MITCHELL", "HALIFAX, NS"},
    {"KENNETH PEREZ", "MIAMI, FL"},
    {"SARAH ROBERTS", "DES MOINES, IA"},
    {"CHRISTOPHER MONTGOMERY-WHITFIELD", "LEXINGTON, KY"},  // longer than 25: cut
    {"IGNACIO MU\xA5OZ", "C\xA0" "DIZ, ESPA\xA5" "A"},
}};

std::string TwoDigits(std::size_t value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}

std::string PhoneNumber(std::size_t index, int salt) {
  const std::size_t area = 200 + (index * 37 + static_cast<std::size_t>(salt) * 11) % 700;
  const std::size_t line = (index * 7919 + static_cast<std::size_t>(salt) * 131) % 10000;
  std::string digits = std::to_string(10000 + line).substr(1);
  return "(" + std::to_string(area) + ")555-" + digits;
}

// Title case of an upper-case name, for the "real name" answer.
std::string TitleCase(std::string_view name) {
  std::string out(name);
  bool start = true;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z' && !start) c = static_cast<char>(c - 'A' + 'a');
    start = (c == ' ' || c == '-' || c == '\'');
  }
  return out;
}

std::vector<std::string> Form1Answers(std::size_t i) {
  return {Pick(kReferrals, i), Pick(kComputers, i * 3 + 1), Pick(kModems, i + 2),
          std::to_string(16 + (i * 7) % 50), Pick(kInterests, i * 5 + 3), Pick(kOtherBoards, i),
          Pick(kSysopToo, i), Pick(kComments, i * 3)};
}

std::vector<std::string> Form2Answers(std::size_t i) {
  return {std::to_string(1 + (i * 3) % 10), std::to_string(1 + (i * 7 + 4) % 10),
          Pick(kDoors, i), Pick(kAdditions, i * 5 + 1), Pick(kCallTimes, i), Pick(kRecommend, i)};
}

std::vector<std::string> Form3Answers(std::size_t i, const Caller& caller) {
  return {TitleCase(std::string_view(caller.name).substr(0, kNameWidth)),
          Pick(kStreets, i), caller.city, caller.phone,
          TwoDigits(1 + i % 12) + "/" + TwoDigits(1 + (i * 11) % 28) + "/" +
              TwoDigits(45 + (i * 13) % 35),
          Pick(kPayments, i)};
}

Caller DemoCaller(std::size_t i) {
  const Person& person = kPeople[i];
  Caller c;
  c.name = person.name;
  c.city = person.city;
  c.level = Pick(kLevels, i);
  static const std::array<const char*, 9> kPasswords = {
      "TIGER", "OPENSESAME", "MODEMSRULE12", "BLUEBIRD", "ZORK", "FLOPPY", "2400BAUD", "MAPLE",
      "ANSIART"};
  c.password = Pick(kPasswords, i);
  c.phone = PhoneNumber(i, 1);
  c.data_phone = (i % 3 == 2) ? "" : PhoneNumber(i, 2);
  c.protocol = Pick(kProtocols, i);
  static const std::array<const char*, 6> kUserComments = {
      "", "Call me after 6 pm", "New to BBSing", "Running OS/2 2.1", "", "Amiga forever"};
  c.user_comment = Pick(kUserComments, i);
  static const std::array<const char*, 5> kSysopComments = {
      "", "Verified by voice", "", "Pays by check", "Watch upload ratio"};
  c.sysop_comment = Pick(kSysopComments, i);
  c.last_date_on = "2612" + TwoDigits(1 + i % 21);
  c.last_time_on = TwoDigits((8 + i * 5) % 24) + ":" + TwoDigits((i * 17) % 60);
  c.expert_mode = (i % 4 == 3) ? 'Y' : 'N';
  c.times_on = static_cast<std::uint16_t>(1 + (i * 29) % 400);
  c.uploads = static_cast<std::uint16_t>((i * 3) % 25);
  c.downloads = static_cast<std::uint16_t>((i * 11) % 140);

  const int mask = Pick(kFormMasks, i);
  if (mask & 1) c.answers[0] = Form1Answers(i);
  if (mask & 2) c.answers[1] = Form2Answers(i);
  if (mask & 4) c.answers[2] = Form3Answers(i, c);
  return c;
}

}  // namespace

std::vector<Caller> DemoCallers() {
  std::vector<Caller> callers;
  for (std::size_t i = 0; i < kPeople.size(); ++i) callers.push_back(DemoCaller(i));

  // A few records shaped to show edge cases.
  callers[1].answers[0][2] = "";  // an empty answer between filled ones
  callers[2].answers[0][4] = "F\xA3tbol y m\xA0s f\xA3tbol";  // accented text
  callers[2].user_comment = "\xA8Qu\x82 tal, amigos?";
  callers[4].answers[0][7] =  // the longest answer there is: 255 characters
      std::string("I have been calling boards since 1984 and this is one of the best. ") +
      "The file areas are well sorted, the message bases are friendly and the SysOp answers "
      "every question quickly. My only wish is a second phone line, because on weekends the "
      "board is always busy and I can't get on!!";
  callers[4].answers[0][7].resize(255, '!');
  callers[9].answers[1][0] = "";  // answers given, but answer 1 empty: form 2 not completed
  callers[14].level = 255;
  callers[19].level = 0;
  callers[5].level = 5;
  return callers;
}

std::vector<Caller> DemoUsers() {
  const std::vector<Caller> callers = DemoCallers();
  std::vector<Caller> users;

  Caller sysop;
  sysop.name = "SYSOP";
  sysop.level = 110;
  sysop.city = "RIVERGATE BBS";
  sysop.password = "RIVERGATE";
  sysop.phone = "(555)555-0100";
  sysop.data_phone = "(555)555-0199";
  sysop.protocol = 'Z';
  sysop.expert_mode = 'Y';
  sysop.times_on = 1520;
  sysop.user_comment = "The SysOp";
  users.push_back(sysop);

  // Sign-up order differs from the order in which the forms were filled.
  const std::size_t n = callers.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (k * 17) % n;
    Caller user = callers[i];
    if (user.name == kCallerWithoutUser) user.name = "Karen O'Neil";  // no exact match
    users.push_back(user);
    if (k == 10) {
      Caller guest;
      guest.name = "GUEST";
      guest.level = 5;
      guest.city = "ANYWHERE";
      guest.password = "GUEST";
      guest.user_comment = "Shared guest account";
      users.push_back(guest);
    }
  }
  // The second record with the name of kCallerTwiceInUsers, older and differing.
  Caller twin = callers[0];
  twin.city = "DENVER, CO";
  twin.password = "OLDPASS";
  twin.level = 20;
  twin.sysop_comment = "Duplicate account?";
  users.push_back(twin);
  return users;
}

std::string TemplateBytes(int form) {
  const std::string esc = "\x1B[";
  switch (form) {
    case 1: {
      // Answers start in column 41; the last question reaches it with a tab.
      std::vector<std::string> lines = {"", "                        NEW CALLER QUESTIONNAIRE",
                                        "                        ------------------------", ""};
      for (const char* question :
           {"  1. How did you hear about this board?", "  2. What computer do you use?",
            "  3. What speed is your modem?", "  4. How old are you?",
            "  5. What are your interests?", "  6. Which other boards do you call?",
            "  7. Are you a SysOp yourself?"})
        lines.push_back(FixedField(question, 40) + "*");
      lines.push_back("  8. Anything to tell the SysOp?\t*");
      lines.push_back("");
      lines.push_back("  Thank you for filling in the questionnaire.");
      return CrlfLines(lines);
    }
    case 2: {
      // Box-drawing characters of code page 437.
      const std::string h(74, '\xC4');
      std::string t = esc + "0m" + esc + "2J" + esc + "1;1H";
      t += esc + "1;33;44m" + std::string(31, ' ') + "BOARD FEEDBACK" + std::string(34, ' ');
      t += esc + "0m";
      t += esc + "3;3H" + esc + "0;36m\xDA" + h + "\xBF";
      for (int row = 4; row <= 16; ++row)
        t += esc + std::to_string(row) + ";3H\xB3" + esc + std::to_string(row) + ";78H\xB3";
      t += esc + "17;3H\xC0" + h + "\xD9";
      const std::array<const char*, 6> questions = {
          "Rate the file areas (1-10):", "Rate the message bases (1-10):",
          "Your favourite door game:",   "What should we add?",
          "When do you usually call?",   "Would you recommend us?"};
      int row = 5;
      for (const char* question : questions) {
        t += esc + std::to_string(row) + ";4H" + esc + "2C" + esc + "1;37m" + question + " " +
             esc + "1;33m*";
        row += 2;
      }
      t += esc + "0m" + esc + "19;5H" + esc + "35mThanks for your feedback!" + esc + "0m";
      t += esc + "21;1H";
      return t;
    }
    case 3:
      return CrlfLines({
                 "",
                 "  REGISTRATION FORM",
                 "  =================",
                 "",
                 "  Real name:      *",
                 "  Street:         *",
                 "  City/State/Zip: *",
                 "  Voice phone:    *",
                 "  Date of birth:  *",
                 "  Paying by:      *",
                 "",
                 "  Registered callers get 90 minutes a day.",
             }) +
             "\x1A" + "This text lies past the end-of-file mark and is never shown: *\r\n";
    default:
      throw std::invalid_argument("TemplateBytes: form must be 1 to 3");
  }
}

namespace {

MaravindConfig DemoMaravindConfig() {
  MaravindConfig config;
  config.forms = {{kTemplateDosPaths[0], "New caller questionnaire", true},
                  {kTemplateDosPaths[1], "Board feedback", false},
                  {kTemplateDosPaths[2], "Registration", true}};
  return config;
}

void CreateDirectory(const fs::path& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error || !fs::is_directory(dir))
    throw std::runtime_error("cannot create directory " + dir.string() +
                             (error ? ": " + error.message() : ""));
}

// The board directory and its PCB and MARAVIND subdirectories.
void CreateBoardDirectories(const fs::path& dir) {
  CreateDirectory(dir);
  CreateDirectory(dir / "PCB");
  CreateDirectory(dir / "MARAVIND");
}

// Writes everything but RECORDS.DAT and the user file.
void WriteBoardFrame(DemoBoard& board, bool write_cnf) {
  const fs::path& dir = board.dir;
  WritePcboardDat(dir / kPcboardDatFile, kUserFileDosPath);
  board.files.push_back(dir / kPcboardDatFile);
  WriteMaravindConfig(dir / kFormConfigFile, DemoMaravindConfig());
  board.files.push_back(dir / kFormConfigFile);
  for (int form = 1; form <= kFormCount; ++form) {
    const fs::path path = dir / kTemplateFiles[static_cast<std::size_t>(form - 1)];
    WriteTextFile(path, TemplateBytes(form));
    board.files.push_back(path);
  }
  if (write_cnf) {
    WriteVarnekCnf(dir / kVarnekCnfFile, kPcboardDatDosPath, kUserFileDosPath, kFormConfigDosPath);
    board.files.push_back(dir / kVarnekCnfFile);
  } else {
    // A configuration left from an earlier board would skip the first-run questions.
    std::error_code error;
    fs::remove(dir / kVarnekCnfFile, error);
    if (error) throw std::runtime_error("cannot remove " + (dir / kVarnekCnfFile).string());
  }
}

}  // namespace

DemoBoard MakeDemoBoard(const fs::path& dir, bool write_cnf) {
  DemoBoard board;
  board.dir = dir;
  CreateBoardDirectories(dir);
  const std::vector<Caller> callers = DemoCallers();
  const std::vector<Caller> users = DemoUsers();
  WriteRecordsDat(dir / kRecordsDatFile, callers);
  board.files.push_back(dir / kRecordsDatFile);
  WriteUserFile(dir / kUserFile, users);
  WriteBoardFrame(board, write_cnf);
  board.files.insert(board.files.begin() + 1, dir / kUserFile);
  board.records = callers.size();
  board.users = users.size();
  return board;
}

Caller BigCaller(std::size_t index) {
  // Short name parts, so that "FIRST LAST NUMBER" fits 25 positions up to 8 digits.
  static const std::array<const char*, 16> kFirst = {
      "ANNA", "BEN", "CARLA", "DIRK", "EMMA", "FRANK", "GRETA", "HUGO",
      "IRIS", "JONAS", "KATJA", "LEON", "MIA", "NILS", "OLGA", "PETER"};
  static const std::array<const char*, 13> kLast = {
      "ADLER", "BECKER", "CRAMER", "DORN", "ENGEL", "FISCHER", "GRAF",
      "HOFFMANN", "JUNG", "KELLER", "LANGE", "MEYER", "NEUMANN"};
  Caller c;
  c.name = std::string(Pick(kFirst, index)) + " " + Pick(kLast, index / kFirst.size()) + " " +
           std::to_string(index + 1);
  c.level = Pick(kLevels, index);
  c.city = Pick(kPeople, index).city;
  c.password = "PW" + std::to_string(index % 100000);
  c.phone = PhoneNumber(index, 1);
  c.data_phone = PhoneNumber(index, 2);
  c.protocol = Pick(kProtocols, index);
  c.user_comment = "Benchmark caller";
  c.times_on = static_cast<std::uint16_t>(1 + index % 500);
  const int mask = Pick(kFormMasks, index);
  if (mask & 1) c.answers[0] = Form1Answers(index);
  if (mask & 2) c.answers[1] = Form2Answers(index);
  if (mask & 4) c.answers[2] = Form3Answers(index, c);
  return c;
}

DemoBoard MakeBigBoard(const fs::path& dir, std::size_t count, bool write_cnf) {
  DemoBoard board;
  board.dir = dir;
  CreateBoardDirectories(dir);
  const fs::path records_path = dir / kRecordsDatFile;
  const fs::path users_path = dir / kUserFile;
  std::ofstream records = OpenForWriting(records_path);
  std::ofstream users = OpenForWriting(users_path);
  for (std::size_t i = 0; i < count; ++i) {
    const Caller caller = BigCaller(i);
    Write(records, FormRecordBytes(caller), records_path);
    Write(users, UserRecordBytes(caller), users_path);
  }
  Finish(records, records_path);
  Finish(users, users_path);
  board.files = {records_path, users_path};
  WriteBoardFrame(board, write_cnf);
  board.records = count;
  board.users = count;
  return board;
}

}  // namespace demo
