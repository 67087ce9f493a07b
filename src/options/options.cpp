#include "options/options.h"

#include <optional>

#include "options/source_files.h"
#include "platform/runtime/error_place.h"

namespace varnek {
namespace {

Invocation Mistake(std::string text) {
  Invocation call;
  call.action = Invocation::Action::kMistake;
  call.mistake = std::move(text);
  return call;
}

// The value of a hexadecimal field of one to four digits; -1 when it is not one.
int ParseHexField(std::string_view digits) {
  if (digits.empty() || digits.size() > 4) return -1;
  int value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else {
      return -1;
    }
    value = value * 16 + d;
  }
  return value;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The charset a value of --charset names: utf-8 (or utf8) or cp437, in any case.
std::optional<Charset> CharsetNamed(std::string_view name) {
  if (SameLetters(name, "utf-8") || SameLetters(name, "utf8")) return Charset::kUtf8;
  if (SameLetters(name, "cp437")) return Charset::kCp437;
  return std::nullopt;
}

std::string Hex4(int value) {
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[value & 15];
  return text;
}

}  // namespace

Invocation ParseArguments(const std::vector<std::string_view>& args) {
  Invocation call;
  bool have_directory = false;
  bool options_done = false;  // after "--" every argument is a directory
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (!options_done && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        options_done = true;
      } else if (arg == "-h" || arg == "--help") {
        call.action = Invocation::Action::kHelp;
        return call;
      } else if (arg == "-V" || arg == "--version") {
        call.action = Invocation::Action::kVersion;
        return call;
      } else if (arg == "--window") {
        call.window = true;
      } else if (arg == "--charset" || arg.starts_with("--charset=")) {
        std::string_view value;
        if (arg == "--charset") {
          if (i + 1 == args.size()) return Mistake("option '--charset' needs a value (utf-8 or cp437)");
          value = args[++i];
        } else {
          value = arg.substr(10);
        }
        std::optional<Charset> charset = CharsetNamed(value);
        if (!charset) return Mistake("option '--charset' takes utf-8 or cp437, not '" + std::string(value) + "'");
        call.charset = *charset;
      } else if (arg == "--where" || arg.starts_with("--where=")) {
        call.action = Invocation::Action::kWhere;
        if (arg == "--where") {
          if (i + 1 == args.size()) return Mistake("option '--where' needs a place (SSSS:OOOO)");
          call.place = std::string(args[i + 1]);
        } else {
          call.place = std::string(arg.substr(8));
        }
        return call;
      } else if (arg.starts_with("--")) {
        std::string_view name = arg.substr(0, arg.find('='));
        return Mistake("unrecognized option '" + std::string(name) + "'");
      } else {
        return Mistake("invalid option -- '" + std::string(arg.substr(1, 1)) + "'");
      }
      continue;
    }
    if (have_directory) return Mistake("unexpected argument '" + std::string(arg) + "' (only one board directory can be given)");
    if (arg.empty()) return Mistake("the board directory is an empty name");
    call.directory = std::string(arg);
    have_directory = true;
  }
  return call;
}

bool FindErrorPlace(std::string_view place, const std::vector<std::string_view>& sources,
                    std::vector<std::string>& found) {
  found.clear();
  if (place.ends_with('.')) place.remove_suffix(1);
  std::size_t colon = place.find(':');
  if (colon == std::string_view::npos) return false;
  int module = ParseHexField(place.substr(0, colon));
  int line = ParseHexField(place.substr(colon + 1));
  if (module < 0 || line < 0) return false;
  for (std::string_view path : sources)
    if (platform::ModuleNumber(path) == module) found.push_back(std::string(path) + ":" + std::to_string(line));
  return true;
}

std::string UsageText() {
  return "Usage: varnek [--window] [--charset utf-8|cp437] [DIR]\n"
         "       varnek --where SSSS:OOOO\n"
         "       varnek export [--format csv|json] [--with-passwords] [--raw-names] [DIR]\n"
         "       varnek trash [--empty] [DIR]\n"
         "       varnek undelete NUMBER [DIR]\n"
         "Browse and edit the Maravind questionnaire records of a PCBoard BBS.\n"
         "\n"
         "Varnek works in DIR, the directory that holds RECORDS.DAT (by default the\n"
         "current directory), in a terminal of at least 80x25.\n"
         "\n"
         "Options:\n"
         "  -h, --help             show this help and exit\n"
         "  -V, --version          show the version and exit\n"
         "      --window           show the screen in a window of its own, as a VGA\n"
         "                         text screen, instead of in the terminal\n"
         "      --charset utf-8|cp437\n"
         "                         the characters the terminal is sent: UTF-8, or\n"
         "                         code page 437 and ANSI.SYS's sequences for a BBS\n"
         "                         terminal such as SyncTERM (the default for TERM\n"
         "                         syncterm and ansi-bbs; VARNEK_CHARSET sets it too)\n"
         "      --where SSSS:OOOO  name the source file and line of the place in a\n"
         "                         run-time error report (\"Runtime error 100 at\n"
         "                         SSSS:OOOO.\") and exit\n"
         "\n"
         "varnek export writes the answers of RECORDS.DAT to standard output as CSV\n"
         "or JSON Lines, with no terminal (varnek export --help). A deleted record is\n"
         "kept in the trash, VARNEK.DEL: varnek trash lists the kept records, varnek\n"
         "undelete puts one back (varnek trash --help). To work in a board directory\n"
         "named like one of these, give \"--\" before it.\n"
         "\n"
         "In the list, / finds a caller by a part of the name, capitals or not (digits\n"
         "alone: by the record number), and n and N find the next and the previous one.\n"
         "The keys, the files and the environment: man varnek\n";
}

Reply ReplyTo(const Invocation& call) {
  Reply reply;
  switch (call.action) {
    case Invocation::Action::kRun:
      break;
    case Invocation::Action::kHelp:
      reply.out = UsageText();
      break;
    case Invocation::Action::kVersion:
      reply.out = std::string("varnek ") + ProgramVersion() + "\n";
      break;
    case Invocation::Action::kWhere: {
      std::vector<std::string> found;
      if (!FindErrorPlace(call.place, ProgramSourceFiles(), found)) {
        reply.exit_code = 2;
        reply.err = "varnek: '" + call.place +
                    "' is not a place of the form SSSS:OOOO (as in \"Runtime error 100 at 586B:0053.\")\n"
                    "Try 'varnek --help' for more information.\n";
        break;
      }
      for (const std::string& line : found) reply.out += line + "\n";
      if (found.empty()) {
        std::string_view place = call.place;
        int module = ParseHexField(place.substr(0, place.find(':')));
        reply.exit_code = 1;
        reply.err = "varnek: no source file of this program has module number " + Hex4(module) + "\n";
      }
      break;
    }
    case Invocation::Action::kMistake:
      reply.exit_code = 2;
      reply.err = "varnek: " + call.mistake + "\nTry 'varnek --help' for more information.\n";
      break;
  }
  return reply;
}

}  // namespace varnek
