#include "support/program_run.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "main_loop/main_loop.h"

namespace fs = std::filesystem;

namespace testing_support {

std::string MakeTempDirectory(const std::string& prefix) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + "-";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    const fs::path path = fs::temp_directory_path() / name;
    std::error_code ec;
    if (fs::create_directory(path, ec)) return path.string();
  }
  throw std::runtime_error("cannot make a temporary directory");
}

TempDir::TempDir() : path_(MakeTempDirectory("varnek-test")) {}

TempDir::~TempDir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  fs::path p = fs::path(path_) / name;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(fs::path(path_) / name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool TempDir::Exists(const std::string& name) const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(fs::path(path_) / name, ec));
}

void TempDir::MakeDir(const std::string& name) const { fs::create_directories(fs::path(path_) / name); }

std::vector<std::string> TempDir::List() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string RunResult::Row(int row) const { return platform::ScreenRow(cells.data(), row); }

namespace {
// The scripted console, with another program that acts at each wait or
// at each change of the screen.
class WaitingHost : public platform::ScriptedHost {
 public:
  WaitingHost(std::vector<platform::ScriptedKey> keys, std::function<void()> at_wait,
              std::function<void(const platform::ScreenView&)> at_screen)
      : ScriptedHost(std::move(keys)), at_wait_(std::move(at_wait)), at_screen_(std::move(at_screen)) {}
  void Sleep(std::uint32_t ms, platform::Keyboard& keyboard) override {
    if (at_wait_) at_wait_();
    ScriptedHost::Sleep(ms, keyboard);
  }
  void Changed(const platform::ScreenView& screen, platform::Keyboard& keyboard) override {
    if (at_screen_) at_screen_(screen);
    ScriptedHost::Changed(screen, keyboard);
  }

 private:
  std::function<void()> at_wait_;
  std::function<void(const platform::ScreenView&)> at_screen_;
};
}  // namespace

RunResult RunIn(const TempDir& dir, RunSetup setup, std::function<void(platform::Pc&)> program) {
  WaitingHost host(setup.keys, setup.at_wait, setup.at_screen);
  platform::RunOptions options;
  options.directory = dir.path();
  options.environment = setup.env;
  options.dos_major = setup.dos_major;
  options.standard_handles = setup.standard_handles;
  platform::Pc pc(host, options);
  if (setup.before) setup.before(pc);
  RunResult run;
  run.exit_code = pc.Run(program ? program : [](platform::Pc& p) { varnek::RunVarnek(p); });
  run.cells = host.last_cells();
  run.screen = platform::ScreenText(run.cells.data());
  run.elapsed_ms = host.ElapsedMs();
  run.keys_left = host.KeysLeft();
  run.sleeps = host.sleeps();
  run.beeps = host.beeps();
  run.redraws = host.redraws();
  run.end = pc.End();
  return run;
}

std::uint16_t Unchecked(platform::Pc& pc, const std::function<void()>& body) {
  pc.SetIoChecking(false);
  body();
  pc.SetIoChecking(true);
  return pc.IOResult();
}

std::vector<platform::ScriptedKey> TypedLines(const std::vector<std::string>& lines) {
  std::vector<platform::ScriptedKey> keys;
  for (const auto& line : lines) {
    auto typed = platform::keys::Text(line);
    keys.insert(keys.end(), typed.begin(), typed.end());
    keys.push_back(platform::keys::Enter());
  }
  return keys;
}

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

std::string Field(const std::string& text, std::size_t width) {
  std::string f = text.substr(0, width);
  f.resize(width, ' ');
  return f;
}

std::string ShortStringBytes(const std::string& text, std::size_t capacity) {
  std::string s(capacity + 1, '\0');
  std::size_t n = std::min(text.size(), capacity);
  s[0] = static_cast<char>(n);
  s.replace(1, n, text.substr(0, n));
  return s;
}

std::string CnfBytes(const std::string& pcboard_dat, const std::string& user_file, const std::string& form_config) {
  return ShortStringBytes(pcboard_dat) + ShortStringBytes(user_file) + ShortStringBytes(form_config);
}

std::string WithPrivateFieldsCiphered(std::string user_file) {
  constexpr std::size_t kRecord = 400;
  const std::pair<std::size_t, std::size_t> fields[] = {{25, 87}, {123, 183}};  // city to phone, the comments
  for (std::size_t record = 0; record + kRecord <= user_file.size(); record += kRecord)
    for (auto [from, to] : fields)
      for (std::size_t at = from; at < to; ++at)
        user_file[record + at] = static_cast<char>(0x80 + (at * 5 + record) % 97);
  return user_file;
}

std::string PcboardDatText(const std::map<int, std::string>& lines, int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    const auto given = lines.find(n);
    text += (given != lines.end() ? given->second : "line " + std::to_string(n)) + "\r\n";
  }
  return text;
}

}  // namespace testing_support
