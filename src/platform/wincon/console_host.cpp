// The PC's screen and keyboard on the Win32 console.
//
// The run draws in a screen buffer of its own, 80x25, made the console's
// active one while it runs; the buffer the console had (its text, size,
// cursor and modes) comes back as it was at the end, with the last screen
// written below what it held. Cells are written with WriteConsoleOutputW,
// only those that changed; their attributes are the PC's own. Keys come from
// ReadConsoleInputW through the terminal's key table and type-ahead rule;
// Ctrl-C and Ctrl-Break reach the program as Ctrl-Break.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console/cells.h"
#include "platform/console/host.h"
#include "platform/console/screen_text.h"
#include "platform/console/type_ahead.h"
#include "platform/dos/host_clock.h"
#include "platform/win32/win32_clock.h"
#include "platform/wincon/console_keys.h"

namespace platform {
namespace {

// What the console's control handler saw, for the host to take at its next
// wait; the handler runs on a thread of its own.
std::atomic<bool> g_break{false};
std::atomic<bool> g_closing{false};
HANDLE g_wake = nullptr;  // set when either comes

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      g_break = true;
      if (g_wake) ::SetEvent(g_wake);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The console goes away: the run ends as after Ctrl-Break; the system
      // ends the process once this returns, so the run is given a moment.
      g_closing = true;
      g_break = true;
      if (g_wake) ::SetEvent(g_wake);
      ::Sleep(3000);
      return TRUE;
    default:
      return FALSE;
  }
}

std::uint64_t NowMs() { return ::GetTickCount64(); }

class ConsoleHost : public Host {
 public:
  ConsoleHost() { Setup(); }
  ~ConsoleHost() override { Restore(); }
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;

  void Present(const ScreenView& screen) override;
  void Changed(const ScreenView& screen, Keyboard& keyboard) override;
  void Poll(Keyboard& keyboard) override { Pump(0, keyboard); }
  void WaitForInput(Keyboard& keyboard) override;
  void Sleep(std::uint32_t ms, Keyboard& keyboard) override;
  std::uint32_t MillisSinceMidnight() override { return LocalMillisSinceMidnight(); }
  void Spin(Keyboard& keyboard) override { Sleep(1, keyboard); }
  void Beep() override;
  void Finish(const ScreenView& screen) override;

 private:
  void Setup();
  void Restore();
  void UpdateSize();
  void Draw();
  void Redraw();
  void ShowNotice();
  void Pump(DWORD wait_ms, Keyboard& keyboard);
  void CheckSize();
  void Deliver(const std::vector<DecodedKey>& keys, Keyboard& keyboard);

  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE original_ = INVALID_HANDLE_VALUE;  // the console's screen buffer at the start
  HANDLE buffer_ = INVALID_HANDLE_VALUE;    // the run's own
  DWORD saved_input_mode_ = 0;
  bool input_mode_saved_ = false;
  bool active_ = false;
  bool handler_installed_ = false;

  int columns_ = kColumns;  // the console window, as it is
  int rows_ = kRows;
  bool too_small_ = false;
  static constexpr std::uint64_t kSizeCheckMs = 250;
  std::uint64_t last_size_check_ = 0;

  TypeAhead type_ahead_;
  std::uint64_t last_present_ = 0;
  bool presented_once_ = false;
  std::uint64_t last_lost_beep_ = 0;

  Frame current_{};
  bool have_current_ = false;
  Frame sent_{};
  bool have_sent_ = false;
  std::vector<Run> runs_;
  std::vector<CHAR_INFO> row_;
  int cursor_column_ = 0, cursor_row_ = 0;
  DWORD cursor_percent_ = 0;
  int shown_column_ = -1, shown_row_ = -1;
  DWORD shown_percent_ = 101;  // no cursor shown yet
};

void ConsoleHost::Setup() {
  // The console itself, as /dev/tty is the terminal, whatever the standard
  // handles lead to.
  input_ = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  original_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (input_ == INVALID_HANDLE_VALUE || original_ == INVALID_HANDLE_VALUE || !::GetConsoleMode(input_, &mode)) {
    Restore();
    throw std::runtime_error("there is no console to run on; run varnek.exe in a console window");
  }
  saved_input_mode_ = mode;
  input_mode_saved_ = true;

  buffer_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer_ == INVALID_HANDLE_VALUE) {
    Restore();
    throw std::runtime_error("cannot make a screen buffer in the console");
  }
  g_break = false;
  g_closing = false;
  g_wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  handler_installed_ = ::SetConsoleCtrlHandler(OnControl, TRUE) != 0;
  // Keys as they come: no line editing, no echo; Ctrl-C as a key (the
  // handler takes it where the console still signals it); window changes.
  ::SetConsoleMode(input_, ENABLE_EXTENDED_FLAGS | ENABLE_WINDOW_INPUT);
  ::SetConsoleMode(buffer_, 0);  // no wrapping, no processing: cells are written where they belong

  // 80x25: the window is made to fit the buffer first, then the buffer, then
  // the window is given its size.
  SMALL_RECT small{0, 0, 0, 0};
  ::SetConsoleWindowInfo(buffer_, TRUE, &small);
  ::SetConsoleScreenBufferSize(buffer_, COORD{kColumns, kRows});
  SMALL_RECT window{0, 0, kColumns - 1, kRows - 1};
  ::SetConsoleWindowInfo(buffer_, TRUE, &window);
  if (!::SetConsoleActiveScreenBuffer(buffer_)) {
    Restore();
    throw std::runtime_error("cannot show a screen buffer in the console");
  }
  active_ = true;
  UpdateSize();
  if (too_small_) ShowNotice();
}

void ConsoleHost::Restore() {
  if (active_) {
    ::SetConsoleActiveScreenBuffer(original_);
    active_ = false;
  }
  if (handler_installed_) {
    ::SetConsoleCtrlHandler(OnControl, FALSE);
    handler_installed_ = false;
  }
  if (input_mode_saved_) {
    ::FlushConsoleInputBuffer(input_);  // keys typed but not read do not reach the shell
    ::SetConsoleMode(input_, saved_input_mode_);
    input_mode_saved_ = false;
  }
  for (HANDLE* h : {&buffer_, &input_, &original_}) {
    if (*h != INVALID_HANDLE_VALUE) ::CloseHandle(*h);
    *h = INVALID_HANDLE_VALUE;
  }
  if (g_wake) {
    ::CloseHandle(g_wake);
    g_wake = nullptr;
  }
}

// The window's size as the console has it: smaller than 80x25 (where the
// console could not be made so, or was made smaller since), the notice.
void ConsoleHost::UpdateSize() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(buffer_, &info)) return;
  // The window may be set larger than the console can show (wine's console
  // in a terminal takes any size): what it can show at most bounds it.
  const COORD largest = ::GetLargestConsoleWindowSize(buffer_);
  int columns = info.srWindow.Right - info.srWindow.Left + 1;
  int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (largest.X > 0 && largest.X < columns) columns = largest.X;
  if (largest.Y > 0 && largest.Y < rows) rows = largest.Y;
  const bool was_small = too_small_;
  columns_ = columns;
  rows_ = rows;
  too_small_ = columns < kColumns || rows < kRows || info.dwSize.X < kColumns || info.dwSize.Y < kRows;
  if (too_small_) type_ahead_.Clear();
  if (too_small_ != was_small) have_sent_ = false;  // the screen is drawn whole again
}

void ConsoleHost::ShowNotice() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(buffer_, &info)) return;
  const int width = info.dwSize.X, height = info.dwSize.Y;
  DWORD written = 0;
  ::FillConsoleOutputCharacterW(buffer_, L' ', static_cast<DWORD>(width * height), COORD{0, 0}, &written);
  ::FillConsoleOutputAttribute(buffer_, 0x07, static_cast<DWORD>(width * height), COORD{0, 0}, &written);
  const std::vector<std::string> lines = SizeNotice(columns_, rows_, "console window");
  for (int i = 0; i < static_cast<int>(lines.size()) && i < rows_; ++i) {
    const std::wstring text(lines[static_cast<std::size_t>(i)].begin(), lines[static_cast<std::size_t>(i)].end());
    ::WriteConsoleOutputCharacterW(buffer_, text.c_str(), static_cast<DWORD>(text.size()),
                                   COORD{info.srWindow.Left, static_cast<SHORT>(info.srWindow.Top + i)}, &written);
  }
  CONSOLE_CURSOR_INFO hidden{1, FALSE};
  ::SetConsoleCursorInfo(buffer_, &hidden);
  shown_percent_ = 0;
}

void ConsoleHost::Draw() {
  ChangedRuns(have_sent_ ? &sent_ : nullptr, current_, runs_);
  // A hidden cursor is hidden before the cells are written.
  if (cursor_percent_ == 0 && shown_percent_ != 0) {
    CONSOLE_CURSOR_INFO hidden{1, FALSE};
    ::SetConsoleCursorInfo(buffer_, &hidden);
    shown_percent_ = 0;
  }
  for (const Run& run : runs_) {
    row_.resize(static_cast<std::size_t>(run.length));
    for (int i = 0; i < run.length; ++i) {
      const Cell& cell = current_[static_cast<std::size_t>(run.row * kColumns + run.column + i)];
      row_[static_cast<std::size_t>(i)].Char.UnicodeChar = static_cast<WCHAR>(cell.glyph);
      row_[static_cast<std::size_t>(i)].Attributes = wincon::ConsoleAttribute(cell.attribute);
    }
    SMALL_RECT to{static_cast<SHORT>(run.column), static_cast<SHORT>(run.row),
                  static_cast<SHORT>(run.column + run.length - 1), static_cast<SHORT>(run.row)};
    ::WriteConsoleOutputW(buffer_, row_.data(), COORD{static_cast<SHORT>(run.length), 1}, COORD{0, 0}, &to);
  }
  sent_ = current_;
  have_sent_ = true;
  if (cursor_percent_ != 0) {
    if (cursor_column_ != shown_column_ || cursor_row_ != shown_row_) {
      ::SetConsoleCursorPosition(buffer_, COORD{static_cast<SHORT>(cursor_column_), static_cast<SHORT>(cursor_row_)});
      shown_column_ = cursor_column_;
      shown_row_ = cursor_row_;
    }
    if (cursor_percent_ != shown_percent_) {
      CONSOLE_CURSOR_INFO shown{cursor_percent_, TRUE};
      ::SetConsoleCursorInfo(buffer_, &shown);
      shown_percent_ = cursor_percent_;
    }
  }
}

// The whole buffer anew, nothing of what it shows trusted (Ctrl-L): every
// cell beyond the PC's blanked in black, then every cell, the cursor's place
// and size written again; or the notice while the window is too small.
void ConsoleHost::Redraw() {
  have_sent_ = false;
  shown_column_ = shown_row_ = -1;
  shown_percent_ = 101;
  if (too_small_) {
    ShowNotice();
    return;
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (::GetConsoleScreenBufferInfo(buffer_, &info)) {
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD written = 0;
    ::FillConsoleOutputCharacterW(buffer_, L' ', cells, COORD{0, 0}, &written);
    ::FillConsoleOutputAttribute(buffer_, 0x00, cells, COORD{0, 0}, &written);
  }
  if (have_current_) Draw();
}

void ConsoleHost::Present(const ScreenView& screen) {
  last_present_ = NowMs();
  presented_once_ = true;
  if (!active_) return;
  // Code page 437 only, with its look-alikes: what every console font holds.
  BuildFrame(screen, current_, GlyphSet::kLinuxConsole);
  have_current_ = true;
  cursor_column_ = screen.cursor_column;
  cursor_row_ = screen.cursor_row;
  cursor_percent_ = screen.cursor_visible ? wincon::CursorPercent(screen.cursor_shape) : 0;
  if (too_small_) return;  // the notice stays until the window is large enough
  Draw();
}

void ConsoleHost::Changed(const ScreenView& screen, Keyboard& keyboard) {
  constexpr std::uint64_t kFrameMs = 16;  // about 60 frames a second
  if (presented_once_ && NowMs() - last_present_ < kFrameMs) return;
  Present(screen);
  Poll(keyboard);
}

// The keys of one read go to the 15-key buffer by the PC's rule (see
// TypeAhead): a key that finds it full is lost and the bell rings. While the
// notice hides the screen no key reaches the program; Ctrl-C still does.
void ConsoleHost::Deliver(const std::vector<DecodedKey>& keys, Keyboard& keyboard) {
  constexpr std::uint64_t kBellGapMs = 250;
  std::vector<DecodedKey> taken;
  bool redraw = false;
  for (const DecodedKey& k : keys) {
    if (k.kind == DecodedKey::Kind::Redraw) redraw = true;  // Ctrl-L: the host's, no key
    else if (k.kind != DecodedKey::Kind::Stop) taken.push_back(k);  // Ctrl-Z: no job to stop
  }
  if (redraw) Redraw();
  if (too_small_) {
    for (const DecodedKey& k : taken)
      if (k.kind == DecodedKey::Kind::Break) keyboard.RequestBreak();
    return;
  }
  if (type_ahead_.Arrive(taken, keyboard) > 0 && NowMs() - last_lost_beep_ >= kBellGapMs) {
    last_lost_beep_ = NowMs();
    Beep();
  }
}

// Waits up to wait_ms for console input or a control event, and takes what
// came.
void ConsoleHost::Pump(DWORD wait_ms, Keyboard& keyboard) {
  if (!active_) return;
  if (!too_small_) type_ahead_.Deliver(keyboard);
  if (g_break.exchange(false)) keyboard.RequestBreak();
  HANDLE waits[2] = {input_, g_wake};
  const DWORD woke = ::WaitForMultipleObjects(g_wake ? 2 : 1, waits, FALSE, wait_ms);
  if (g_break.exchange(false)) keyboard.RequestBreak();
  if (NowMs() - last_size_check_ >= kSizeCheckMs) CheckSize();
  if (woke != WAIT_OBJECT_0) return;
  DWORD pending = 0;
  if (!::GetNumberOfConsoleInputEvents(input_, &pending) || pending == 0) return;
  std::vector<INPUT_RECORD> records(pending);
  DWORD got = 0;
  if (!::ReadConsoleInputW(input_, records.data(), pending, &got)) {
    keyboard.RequestBreak();  // the console is gone: no key will ever come
    return;
  }
  bool resized = false;
  for (DWORD i = 0; i < got; ++i)
    if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) resized = true;
  if (resized) CheckSize();
  Deliver(wincon::DecodeEvents(records.data(), got), keyboard);
}

// The notice when the window became too small, the screen again when it is
// large enough. A window made smaller over a buffer that keeps its size sends
// no event, so the size is also looked at while the program waits.
void ConsoleHost::CheckSize() {
  last_size_check_ = NowMs();
  const bool was_small = too_small_;
  const int columns = columns_, rows = rows_;
  UpdateSize();
  if (too_small_ && (!was_small || columns != columns_ || rows != rows_)) ShowNotice();
  else if (!too_small_ && was_small && have_current_) Draw();
}

void ConsoleHost::WaitForInput(Keyboard& keyboard) {
  while (keyboard.Empty() && !keyboard.BreakRequested()) {
    if (!active_ || g_closing) {
      keyboard.RequestBreak();  // nothing to wait for
      return;
    }
    if (!too_small_) type_ahead_.Deliver(keyboard);  // pasted keys waiting are input enough
    if (!keyboard.Empty()) return;
    Pump(static_cast<DWORD>(kSizeCheckMs), keyboard);
  }
}

// The delay ends after its time, never before: it is measured on the
// high-resolution counter, and each wait is rounded up.
void ConsoleHost::Sleep(std::uint32_t ms, Keyboard& keyboard) {
  const win32::Countdown wait(ms);
  while (const DWORD left = wait.LeftMs()) {
    if (active_) Pump(left, keyboard);
    else ::Sleep(left);
  }
  Pump(0, keyboard);
}

void ConsoleHost::Beep() {
  if (!active_) return;
  ::MessageBeep(MB_OK);
}

void ConsoleHost::Finish(const ScreenView& screen) {
  if (!active_) return;
  const std::string text = ScreenLines(screen);
  Restore();
  // What the program left on its screen stays readable in the console.
  HANDLE out = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return;
  std::wstring wide;
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  wide.resize(static_cast<std::size_t>(n));
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  std::wstring lines;
  for (wchar_t c : wide) {
    if (c == L'\n') lines += L'\r';
    lines += c;
  }
  DWORD written = 0;
  ::WriteConsoleW(out, lines.c_str(), static_cast<DWORD>(lines.size()), &written, nullptr);
  ::CloseHandle(out);
}

}  // namespace

// The console is written in Unicode, which shows every glyph: no charset
// to choose.
std::unique_ptr<Host> OpenConsoleHost(const ConsoleSettings&) { return std::make_unique<ConsoleHost>(); }

}  // namespace platform
