// The PC's screen and keyboard on the controlling terminal.
//
// A terminal that terminfo describes is set up through ncurses
// (wide-character build) and shown in UTF-8; a BBS terminal (SyncTERM,
// ANSI.SYS, a DOS terminal program), which terminfo does not know, by the
// built-in description of ansi_bbs.h in code page 437. The frames are
// written here in either case, and the raw mode, the signals, job control and
// the emergency restore are the same. Input never goes through ncurses: the
// terminal's bytes are read here with poll/read and decoded by KeyDecoder, so
// that key handling is the same, tested table everywhere and a lone ESC
// takes tens of milliseconds, not a second.
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "platform/terminal/terminal_host.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console/keys.h"
#include "platform/console/type_ahead.h"
#include "platform/dos/host_clock.h"
#include "platform/terminal/ansi_bbs.h"
#include "platform/terminal/render.h"
#include "platform/terminal/terminal_type.h"

#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#else
#include <curses.h>
#endif

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

std::int64_t ElapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// ---- What the signal handlers need, prepared before any mode is set -------
//
// A fatal signal restores the terminal with write(2) and tcsetattr only, from
// values computed in advance, then ends the program by its default action.

constexpr int kRestoreSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL,
                                   SIGTERM, SIGHUP,  SIGQUIT, SIGINT};
constexpr int kSignalCount = static_cast<int>(sizeof(kRestoreSignals) / sizeof(kRestoreSignals[0]));

struct EmergencyRestore {
  volatile std::sig_atomic_t armed = 0;
  int fd = -1;
  struct termios saved {};
  char reset[512] = {};
  std::size_t reset_length = 0;
  int winch_pipe = -1;  // write end
  volatile std::sig_atomic_t stop_signal = 0;  // a SIGTSTP came from outside
};

EmergencyRestore g_emergency;

extern "C" void OnFatalSignal(int sig) {
  if (g_emergency.armed) {
    g_emergency.armed = 0;
    std::size_t done = 0;
    while (done < g_emergency.reset_length) {
      ssize_t n = ::write(g_emergency.fd, g_emergency.reset + done, g_emergency.reset_length - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::tcsetattr(g_emergency.fd, TCSANOW, &g_emergency.saved);
  }
  // The handler was installed with SA_RESETHAND | SA_NODEFER: the default
  // action is back and the signal is not blocked, so this ends the program.
  ::raise(sig);
}

extern "C" void OnWindowChange(int) {
  int saved_errno = errno;
  if (g_emergency.winch_pipe >= 0) {
    char b = 1;
    ssize_t ignored = ::write(g_emergency.winch_pipe, &b, 1);  // a full pipe already says it
    (void)ignored;
  }
  errno = saved_errno;
}

// SIGTSTP sent from outside (`kill -TSTP`) stops the job like Ctrl-Z: at
// the program's next wait, with the terminal handed back first.
extern "C" void OnStopSignal(int) {
  int saved_errno = errno;
  g_emergency.stop_signal = 1;
  if (g_emergency.winch_pipe >= 0) {
    char b = 1;
    ssize_t ignored = ::write(g_emergency.winch_pipe, &b, 1);
    (void)ignored;
  }
  errno = saved_errno;
}

// Installs OnStopSignal unless SIGTSTP is ignored (a caller without job
// control), keeping the old action in `old`.
void InstallStopHandler(struct sigaction& old) {
  ::sigaction(SIGTSTP, nullptr, &old);
  if (old.sa_handler == SIG_IGN) return;
  struct sigaction tstp {};
  tstp.sa_handler = OnStopSignal;
  sigemptyset(&tstp.sa_mask);
  tstp.sa_flags = SA_RESTART;
  ::sigaction(SIGTSTP, &tstp, nullptr);
}

// Appends a terminfo string capability to the reset bytes, if the terminal has it.
void AppendCapability(const char* name, std::string& out) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s != nullptr && s != reinterpret_cast<char*>(-1)) out += s;
}

// xterm and the terminals that take its name.
bool IsXterm(const char* term) { return std::strncmp(term, "xterm", 5) == 0; }

// xterm sends Alt with a key as one eight-bit character unless it is told to
// send ESC and the key (its metaSendsEscape mode), as the other terminals do.
// The mode is asked for while the program runs; the terminal's own setting is
// saved first and put back at the end.
constexpr const char* kMetaSendsEscapeOn = "\x1b[?1036s\x1b[?1036h";
constexpr const char* kMetaSendsEscapeRestore = "\x1b[?1036r";

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The program's input modes: whole bytes, CR as CR, no flow control, no
// signal keys, so that every key reaches the decoder; output as the shell
// had it.
void SetProgramModes(int fd) {
  struct termios t {};
  if (::tcgetattr(fd, &t) != 0) return;
  t.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | BRKINT | PARMRK);
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &t);
}

// Keeps the bytes that undo everything the run set, for a fatal signal.
void ArmEmergencyRestore(const std::string& reset) {
  if (reset.size() < sizeof(g_emergency.reset)) {
    std::memcpy(g_emergency.reset, reset.data(), reset.size());
    g_emergency.reset_length = reset.size();
  }
  g_emergency.armed = 1;
}

// What a BBS terminal is sent at the end (and on a fatal signal): the
// colours reset, the screen cleared, the cursor shown, DoorWay mode off.
std::string AnsiBbsReset() {
  terminal::AnsiBbsControls c;
  return c.Normal() + c.Clear() + terminal::kAnsiBbsShowCursor + terminal::kDoorWayOff;
}

// The terminal's escape sequences from its terminal description, through
// which the frames are written: ncurses would reset every attribute after
// each update and set the same colours again before the next.
class TerminfoControls : public terminal::Controls {
 public:
  void Load() {
    cup_ = Cap("cup");
    hpa_ = Cap("hpa");
    normal_ = Text("sgr0") + Text("op");
    bold_ = Text("bold");
    blink_ = Text("blink");
    reverse_ = Text("rev");
    setaf_ = Cap("setaf");
    setab_ = Cap("setab");
    setf_ = Cap("setf");
    setb_ = Cap("setb");
    last_cell_safe_ = tigetflag(const_cast<char*>("am")) <= 0 || tigetflag(const_cast<char*>("xenl")) > 0;
    clear_ = Text("clear");
    back_color_erase_ = tigetflag(const_cast<char*>("bce")) > 0;
  }
  std::string MoveTo(int row, int column) const override { return Param(cup_, row, column); }
  std::string MoveToColumn(int column) const override { return Param(hpa_, column); }
  std::string Normal() const override { return normal_; }
  std::string Bold() const override { return bold_; }
  std::string Blink() const override { return blink_; }
  std::string Reverse() const override { return reverse_; }
  // setf and setb number the colours as the PC does, setaf and setab as
  // ANSI does: red and blue swap.
  std::string Foreground(int color) const override {
    return setaf_ != nullptr ? Param(setaf_, color) : Param(setf_, SwapRedBlue(color));
  }
  std::string Background(int color) const override {
    return setab_ != nullptr ? Param(setab_, color) : Param(setb_, SwapRedBlue(color));
  }
  bool LastCellSafe() const override { return last_cell_safe_; }
  std::string Clear() const override { return clear_; }
  bool BackColorErase() const override { return back_color_erase_; }

 private:
  static const char* Cap(const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    return s == reinterpret_cast<char*>(-1) ? nullptr : s;
  }
  static std::string Text(const char* name) {
    const char* s = Cap(name);
    return s != nullptr ? s : "";
  }
  static std::string Param(const char* cap, int a, int b = 0) {
    if (cap == nullptr) return {};
    const char* s = tiparm(cap, a, b);
    return s != nullptr ? s : "";
  }
  static int SwapRedBlue(int c) { return (c & ~5) | ((c & 1) << 2) | ((c & 4) >> 2); }

  const char* cup_ = nullptr;
  const char* hpa_ = nullptr;
  std::string normal_, bold_, blink_, reverse_, clear_;
  bool back_color_erase_ = false;
  const char* setaf_ = nullptr;
  const char* setab_ = nullptr;
  const char* setf_ = nullptr;
  const char* setb_ = nullptr;
  bool last_cell_safe_ = true;
};

}  // namespace

struct TerminalHost::Impl {
  explicit Impl(const ConsoleSettings& s) : settings(s) {}

  ConsoleSettings settings;
  int fd = -1;            // /dev/tty
  bool bbs = false;       // a BBS terminal, driven by the built-in description (no ncurses)
  std::FILE* file = nullptr;  // the same terminal, for ncurses
  SCREEN* screen = nullptr;
  int winch_read = -1;
  int winch_write = -1;
  struct termios saved_termios {};
  struct sigaction old_actions[kSignalCount] = {};
  struct sigaction old_winch {};
  bool handlers_installed = false;
  bool active = false;  // the terminal is in the program's modes
  bool hung_up = false;  // the terminal went away: no input will come
  bool modes_saved = false;  // saved_termios holds the terminal's modes at start
  struct sigaction old_tstp {};
  bool job_control = false;  // SIGTSTP was not ignored at start: Ctrl-Z stops the job
  bool stop_requested = false;  // Ctrl-Z or SIGTSTP came; the job stops at the next wait
  int stops_held = 0;  // inside work that must not stop (a file may be being rewritten)

  terminal::GlyphSet glyphs = terminal::GlyphSet::kUnicode;
  int escape_delay_ms = terminal::kDefaultEscapeDelayMs;

  terminal::ColorDepth depth = terminal::ColorDepth::kNone;
  bool has_alternate_screen = false;
  bool meta_sends_escape = false;  // the mode was asked for and must be put back

  int columns = 0;
  int rows = 0;
  bool too_small = false;

  KeyDecoder decoder;
  TypeAhead type_ahead;
  Clock::time_point last_lost_beep{};
  Clock::time_point last_byte{};
  Clock::time_point last_present{};
  bool presented_once = false;
  std::vector<DecodedKey> decoded;  // the keys of the read at hand
  bool redraw_requested = false;    // Ctrl-L came: the whole screen is drawn anew

  terminal::Frame current{};  // the screen as last given
  bool have_current = false;
  terminal::Frame sent{};     // what the terminal shows
  bool have_sent = false;
  int cursor_state = -1;      // what the cursor was last set to (-1: not known)
  std::vector<terminal::Run> runs;
  TerminfoControls terminfo_controls;
  terminal::AnsiBbsControls bbs_controls;
  const terminal::Controls* controls = &terminfo_controls;  // the terminal's
  terminal::Painted painted;  // what the frames left on the terminal
  std::string bytes;          // one frame's

  int cursor_column = 0;
  int cursor_row = 0;
  bool cursor_visible = true;

  ~Impl() {
    Restore();
    if (fd >= 0) ::close(fd);
  }

  void Setup();
  void OpenTerminal();
  void ChooseCharacters(const char* term);
  void OpenWindowChangePipe();
  void OpenCursesFile();
  void InstallSignalHandlers();
  void SetUpCurses(const char* term);
  void SetUpBbs();
  void Restore();
  void LeaveScreen();

  void StopIfAsked();
  void HandTerminalBack();
  void TakeTerminalAgain();

  void SetCursor(int visible);
  void Bell();

  void UpdateSize();
  void Redraw();
  void Draw();  // the changed cells of current, and the cursor
  void ShowNotice();
  void AppendClear(bool default_colors, std::string& out) const;
  void ClearForTheShell();
  void HandScreenToCurses();

  void Pump(int wait_ms, Keyboard& keyboard);
  void Deliver(Keyboard& keyboard);
  int SequenceWaitMs() const;
  void CheckSequenceTimeout(Keyboard& keyboard);
};

// ---- Start and end --------------------------------------------------------

void TerminalHost::Impl::Setup() {
  OpenTerminal();
  const char* term = std::getenv("TERM");
  ChooseCharacters(term);
  // Numbers are formatted the same everywhere.
  std::setlocale(LC_NUMERIC, "C");
  escape_delay_ms = terminal::EscapeDelayMs(std::getenv("ESCDELAY"));
  OpenWindowChangePipe();
  if (!bbs) OpenCursesFile();
  InstallSignalHandlers();
  if (bbs) SetUpBbs();
  else SetUpCurses(term);
}

// The controlling terminal, and its modes as they were, to be put back.
void TerminalHost::Impl::OpenTerminal() {
  fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    throw std::runtime_error(std::string("cannot open the terminal (/dev/tty): ") + std::strerror(errno) +
                             "; run varnek in a terminal");
  if (!::isatty(fd) || ::tcgetattr(fd, &saved_termios) != 0)
    throw std::runtime_error("/dev/tty is not a terminal; run varnek in a terminal");
  modes_saved = true;
}

// Code page 437 and the built-in description for a BBS terminal, or UTF-8
// and terminfo; a terminal that cannot place the cursor is refused here,
// before anything is set.
void TerminalHost::Impl::ChooseCharacters(const char* term) {
  bbs = terminal::ChooseOutput(term != nullptr ? term : "", settings.charset, std::getenv("VARNEK_CHARSET")) ==
        terminal::Output::kAnsiBbs;
  std::setlocale(LC_ALL, "");
  if (bbs) {
    // Code page 437 bytes: no locale is needed for them.
    controls = &bbs_controls;
    glyphs = terminal::GlyphSet::kCp437;
    decoder = KeyDecoder(KeyTable::kAnsiBbs);
    return;
  }
  // ncursesw draws non-ASCII characters only in a UTF-8 locale.
  if (!LocaleIsUtf8()) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr || !LocaleIsUtf8())
      throw std::runtime_error("no UTF-8 locale is available (C.UTF-8 is missing)");
  }
  if (term == nullptr || *term == '\0') throw std::runtime_error("the terminal type is not set (TERM)");
  if (!terminal::CanAddressCursor(term, fd))
    throw std::runtime_error(std::string("the terminal type \"") + term +
                             "\" cannot place the cursor; run varnek in a terminal such as xterm, "
                             "tmux or the Linux console");
  glyphs = terminal::GlyphSetFor(term);
}

// The pipe a window change is told through, from its signal handler.
void TerminalHost::Impl::OpenWindowChangePipe() {
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
  winch_read = fds[0];
  winch_write = fds[1];
}

// ncurses's own stream on the terminal.
void TerminalHost::Impl::OpenCursesFile() {
  int ncurses_fd = ::dup(fd);
  file = ncurses_fd < 0 ? nullptr : ::fdopen(ncurses_fd, "r+");
  if (file == nullptr) {
    if (ncurses_fd >= 0) ::close(ncurses_fd);
    throw std::runtime_error(std::string("cannot open the terminal: ") + std::strerror(errno));
  }
}

// Signal handlers before any mode is set, so that ncurses leaves SIGWINCH,
// SIGINT and SIGTERM to us and every later mode is undone on a fatal signal.
void TerminalHost::Impl::InstallSignalHandlers() {
  g_emergency.fd = fd;
  g_emergency.saved = saved_termios;
  g_emergency.winch_pipe = winch_write;
  struct sigaction sa {};
  sa.sa_handler = OnFatalSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int i = 0; i < kSignalCount; ++i) {
    ::sigaction(kRestoreSignals[i], nullptr, &old_actions[i]);
    // A signal the caller ignores (SIGHUP under nohup) stays ignored.
    if (old_actions[i].sa_handler != SIG_IGN) ::sigaction(kRestoreSignals[i], &sa, nullptr);
  }
  struct sigaction winch {};
  winch.sa_handler = OnWindowChange;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &winch, &old_winch);
  InstallStopHandler(old_tstp);
  job_control = old_tstp.sa_handler != SIG_IGN;
  handlers_installed = true;
}

void TerminalHost::Impl::SetUpCurses(const char* term) {
  use_tioctl(TRUE);  // the window's size wins over LINES and COLUMNS
  screen = newterm(term, file, file);
  if (screen == nullptr) {
    Restore();
    throw std::runtime_error(std::string("the terminal type \"") + term + "\" is not known");
  }
  active = true;
  set_term(screen);
  terminfo_controls.Load();

  // Everything the program set is undone by these bytes, in reverse order:
  // attributes and colours, the cursor, the alternate screen.
  std::string reset;
  AppendCapability("sgr0", reset);
  AppendCapability("op", reset);
  AppendCapability("cnorm", reset);
  meta_sends_escape = IsXterm(term);
  if (meta_sends_escape) reset += kMetaSendsEscapeRestore;
  AppendCapability("rmcup", reset);
  {
    char* rmcup = tigetstr(const_cast<char*>("rmcup"));
    has_alternate_screen = rmcup != nullptr && rmcup != reinterpret_cast<char*>(-1) && *rmcup != '\0';
  }
  reset += "\r\n";
  ArmEmergencyRestore(reset);

  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  typeahead(-1);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  idlok(stdscr, FALSE);
  SetProgramModes(fd);
  def_prog_mode();

  if (has_colors() && start_color() == OK) {
    bool rgb = tigetflag(const_cast<char*>("RGB")) > 0;
    depth = terminal::DepthFor(COLORS, COLOR_PAIRS, rgb);
    if (depth != terminal::ColorDepth::kNone) {
      // Pair 0, the terminal's default, becomes black on black, so that
      // cleared areas are the PC's black.
      terminal::CellColors black = terminal::ColorsFor(0x00, depth);
      assume_default_colors(black.foreground, black.background);
    }
  }

  UpdateSize();
  // ncurses's first update: the alternate screen, the cleared screen. Its
  // own screen stays blank from here on; the host writes every cell itself.
  wnoutrefresh(stdscr);
  doupdate();
  // After ncurses has written out what it had (each update ends so).
  if (meta_sends_escape) WriteAll(fd, kMetaSendsEscapeOn);
  if (too_small) Redraw();
}

// A BBS terminal has no alternate screen: the run draws on its one screen,
// cleared first, and clears it again at the end.
void TerminalHost::Impl::SetUpBbs() {
  active = true;
  depth = terminal::kAnsiBbsDepth;
  ArmEmergencyRestore(AnsiBbsReset());
  SetProgramModes(fd);
  WriteAll(fd, terminal::kDoorWayOn);
  UpdateSize();
  Redraw();
}

void TerminalHost::Impl::Restore() {
  if (active) {
    LeaveScreen();
    meta_sends_escape = false;
    if (screen != nullptr) delscreen(screen);
    screen = nullptr;
    active = false;
  }
  if (handlers_installed) {
    ::sigaction(SIGTSTP, &old_tstp, nullptr);
    ::sigaction(SIGWINCH, &old_winch, nullptr);
    for (int i = kSignalCount - 1; i >= 0; --i) ::sigaction(kRestoreSignals[i], &old_actions[i], nullptr);
    handlers_installed = false;
    g_emergency.winch_pipe = -1;
  }
  if (modes_saved) {
    ::tcsetattr(fd, TCSADRAIN, &saved_termios);
    ::tcflush(fd, TCIFLUSH);  // keys typed but not read do not reach the shell
    modes_saved = false;
  }
  if (file != nullptr) {
    std::fclose(file);
    file = nullptr;
  }
  for (int* p : {&winch_read, &winch_write}) {
    if (*p >= 0) ::close(*p);
    *p = -1;
  }
}

// The screen as the shell had it: the normal screen, a visible cursor, the
// terminal's own colours, Alt and DoorWay as they were; a terminal without
// an alternate screen is cleared for the text printed after. The terminal's
// modes are the caller's to put back.
void TerminalHost::Impl::LeaveScreen() {
  g_emergency.armed = 0;
  if (bbs) {
    WriteAll(fd, AnsiBbsReset());
    painted = terminal::Painted{};
    cursor_state = 1;
    return;
  }
  HandScreenToCurses();
  if (meta_sends_escape) WriteAll(fd, kMetaSendsEscapeRestore);  // ncurses has written out all it had
  curs_set(1);
  if (!has_alternate_screen) ClearForTheShell();
  endwin();  // back to the normal screen and the saved terminal modes
}

// ---- Job control ----------------------------------------------------------
//
// Ctrl-Z (or SIGTSTP) stops the job as it stops other full-screen programs,
// but only where the program waits for the SysOp: never during work that
// shows progress or polls the clock, so that a file rewrite in progress
// completes first.

void TerminalHost::Impl::StopIfAsked() {
  if (!stop_requested || stops_held > 0) return;
  stop_requested = false;
  if (!active || hung_up || !job_control) return;
  HandTerminalBack();
  ::kill(0, SIGTSTP);  // the whole job stops, as by the terminal's own Ctrl-Z
  TakeTerminalAgain();
}

// The terminal as the shell had it before the program started: the normal
// screen, a visible cursor, the saved modes.
void TerminalHost::Impl::HandTerminalBack() {
  LeaveScreen();
  ::tcsetattr(fd, TCSADRAIN, &saved_termios);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, nullptr);
}

// Back in the foreground (`fg`): the shell's modes are kept anew for the
// end, the program's set again, and the whole screen drawn at the size the
// window has now.
void TerminalHost::Impl::TakeTerminalAgain() {
  struct sigaction ignored {};
  InstallStopHandler(ignored);
  if (::tcgetattr(fd, &saved_termios) == 0) {
    g_emergency.saved = saved_termios;
    if (!bbs) def_shell_mode();
  }
  if (bbs) {
    SetProgramModes(fd);
    WriteAll(fd, terminal::kDoorWayOn);
  } else {
    reset_prog_mode();
    // ncurses's update after endwin sets its modes again and enters the
    // alternate screen; then the host draws.
    wnoutrefresh(stdscr);
    doupdate();
    if (meta_sends_escape) WriteAll(fd, kMetaSendsEscapeOn);
  }
  g_emergency.armed = 1;
  UpdateSize();
  Redraw();
}

// The cursor shown (1) or hidden (0).
void TerminalHost::Impl::SetCursor(int visible) {
  if (bbs) WriteAll(fd, visible ? terminal::kAnsiBbsShowCursor : terminal::kAnsiBbsHideCursor);
  else curs_set(visible);
  cursor_state = visible;
}

void TerminalHost::Impl::Bell() {
  if (bbs) WriteAll(fd, "\a");
  else beep();
}

// ---- Output ---------------------------------------------------------------

void TerminalHost::Impl::UpdateSize() {
  struct winsize ws {};
  const bool reported = ::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0;
  if (bbs) {
    // A serial line or a bare pseudo-terminal reports no size: a BBS
    // terminal's 80x25 is taken.
    columns = reported ? ws.ws_col : terminal::kAssumedColumns;
    rows = reported ? ws.ws_row : terminal::kAssumedRows;
  } else {
    if (reported && (ws.ws_row != LINES || ws.ws_col != COLS)) resizeterm(ws.ws_row, ws.ws_col);
    columns = COLS;
    rows = LINES;
  }
  too_small = columns < kColumns || rows < kRows;
  // Keys typed before the notice came, not yet given to the program, would
  // act on a screen that is not shown.
  if (too_small) type_ahead.Clear();
}

// The notice on the cleared screen, light grey on black, each line placed
// by its row; the cursor hidden.
void TerminalHost::Impl::ShowNotice() {
  if (cursor_state != 0) SetCursor(0);
  bytes.clear();
  terminal::PaintColors(0x07, depth, *controls, painted, bytes);
  const std::vector<std::string> lines = terminal::SizeNotice(columns, rows);
  for (int i = 0; i < static_cast<int>(lines.size()) && i < rows; ++i) {
    std::string line = lines[static_cast<std::size_t>(i)];
    // The bottom-right cell only where writing it does not scroll.
    if (i == rows - 1 && !controls->LastCellSafe() && static_cast<int>(line.size()) >= columns)
      line.resize(static_cast<std::size_t>(columns - 1));
    bytes += controls->MoveTo(i, 0);
    bytes += line;
  }
  WriteAll(fd, bytes);
  painted.row = painted.column = -1;
}

// The changed cells go to the terminal in one write of their own: the
// cursor moves only where the next cell is not under it, and colours are
// sent only where they change (they stay set from one frame to the next).
void TerminalHost::Impl::Draw() {
  terminal::ChangedRuns(have_sent ? &sent : nullptr, current, runs);
  const int want = cursor_visible ? 1 : 0;
  if (want == 0 && want != cursor_state) SetCursor(0);  // hidden before the cells are written
  bytes.clear();
  terminal::PaintRuns(current, runs, depth, *controls, painted, bytes);
  // A hidden cursor is left where the last write put it.
  if (cursor_visible) terminal::PaintCursor(cursor_row, cursor_column, *controls, painted, bytes);
  WriteAll(fd, bytes);
  sent = current;
  have_sent = true;
  if (want != cursor_state) SetCursor(want);
}

// Appends the bytes that blank every cell of the terminal, at its whole
// size, in the colours set: its clear sequence where that fills with them
// (the terminal's own colours, or any with `bce`), else a blank written in
// every cell, each row from its start. ncurses is never asked to clear: it
// would write its blanks from where it believes the cursor is, and the
// frames moved the cursor behind its back.
void TerminalHost::Impl::AppendClear(bool default_colors, std::string& out) const {
  if (!controls->Clear().empty() && (default_colors || controls->BackColorErase())) {
    out += controls->Clear();
    return;
  }
  const std::string blanks(static_cast<std::size_t>(columns), ' ');
  for (int row = 0; row < rows; ++row) {
    out += controls->MoveTo(row, 0);
    const bool last = row == rows - 1 && !controls->LastCellSafe();
    out.append(blanks, 0, last ? blanks.size() - 1 : blanks.size());
  }
}

// The screen left blank in the terminal's own colours, for the text printed
// after the program (a terminal without an alternate screen keeps it).
void TerminalHost::Impl::ClearForTheShell() {
  bytes = controls->Normal();
  AppendClear(true, bytes);
  WriteAll(fd, bytes);
  painted = terminal::Painted{};
}

// ncurses writes to the terminal (at endwin, on the return from a stop)
// believing that it shows normal attributes: its pair 0, black on black.
// What the frames left of the cursor and the colours is not known after.
void TerminalHost::Impl::HandScreenToCurses() {
  bytes.clear();
  terminal::PaintColors(0x00, depth, *controls, painted, bytes);
  WriteAll(fd, bytes);
  painted = terminal::Painted{};
}

// The whole screen drawn anew, whatever the terminal shows now (after a
// resize, a stop, another program's writing, Ctrl-L): nothing of what was
// sent before is trusted; the terminal is cleared to black, then every cell,
// the cursor and the colours are sent, or the notice while it is too small.
void TerminalHost::Impl::Redraw() {
  have_sent = false;
  cursor_state = -1;
  painted = terminal::Painted{};
  bytes.clear();
  terminal::PaintColors(0x00, depth, *controls, painted, bytes);
  AppendClear(false, bytes);
  WriteAll(fd, bytes);
  painted.row = painted.column = -1;
  if (too_small) ShowNotice();
  else if (have_current) Draw();
}

// ---- Input ----------------------------------------------------------------

int TerminalHost::Impl::SequenceWaitMs() const {
  if (!decoder.Pending()) return -1;
  std::int64_t left = escape_delay_ms - ElapsedMs(last_byte);
  return left < 0 ? 0 : static_cast<int>(left);
}

// The keys of one read go to the 15-key buffer by the PC's rule (see
// TypeAhead): a key that finds it full is lost and the bell rings, at most a
// few times a second while a held key keeps losing repeats. While the size
// notice hides the screen no key reaches the program; Ctrl-C still does.
void TerminalHost::Impl::Deliver(Keyboard& keyboard) {
  constexpr std::int64_t kBellGapMs = 250;
  // A request to stop the job or to redraw goes to the host, never to the program.
  for (const DecodedKey& k : decoded) {
    if (k.kind == DecodedKey::Kind::Stop) stop_requested = true;
    if (k.kind == DecodedKey::Kind::Redraw) redraw_requested = true;
  }
  if (too_small) {
    for (const DecodedKey& k : decoded)
      if (k.kind == DecodedKey::Kind::Break) keyboard.RequestBreak();
  } else if (type_ahead.Arrive(decoded, keyboard) > 0 && ElapsedMs(last_lost_beep) >= kBellGapMs) {
    last_lost_beep = Clock::now();
    Bell();
  }
  decoded.clear();
}

void TerminalHost::Impl::CheckSequenceTimeout(Keyboard& keyboard) {
  if (decoder.Pending() && ElapsedMs(last_byte) >= escape_delay_ms) {
    decoder.Timeout(decoded);
    Deliver(keyboard);
  }
}

// Waits up to wait_ms (-1: without end) for bytes from the terminal or a
// window change, and takes what came.
void TerminalHost::Impl::Pump(int wait_ms, Keyboard& keyboard) {
  if (!active) return;
  if (!too_small) type_ahead.Deliver(keyboard);
  struct pollfd fds[2] = {{fd, POLLIN, 0}, {winch_read, POLLIN, 0}};
  int nfds = hung_up ? 1 : 2;
  struct pollfd* first = hung_up ? &fds[1] : &fds[0];
  int ready = ::poll(first, static_cast<nfds_t>(nfds), wait_ms);
  if (ready > 0) {
    if (!hung_up && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      unsigned char buffer[256];
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        for (ssize_t i = 0; i < n; ++i) decoder.Feed(buffer[i], decoded);
        last_byte = Clock::now();
        Deliver(keyboard);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal is gone (a hang-up): no key will ever come, so the
        // program is stopped as by Ctrl-Break instead of waiting for ever.
        hung_up = true;
        keyboard.RequestBreak();
      }
    }
    if (fds[1].revents & POLLIN) {
      char drain[64];
      while (::read(winch_read, drain, sizeof drain) > 0) {
      }
      if (g_emergency.stop_signal) {
        g_emergency.stop_signal = 0;
        stop_requested = true;
      }
      UpdateSize();
      Redraw();
      redraw_requested = false;
    }
  }
  CheckSequenceTimeout(keyboard);
  if (redraw_requested) {
    redraw_requested = false;
    Redraw();
  }
}

// ---- The host -------------------------------------------------------------

TerminalHost::TerminalHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TerminalHost::~TerminalHost() = default;

std::unique_ptr<TerminalHost> TerminalHost::Open(const ConsoleSettings& settings) {
  auto impl = std::make_unique<Impl>(settings);
  impl->Setup();
  return std::unique_ptr<TerminalHost>(new TerminalHost(std::move(impl)));
}

std::unique_ptr<Host> OpenConsoleHost(const ConsoleSettings& settings) { return TerminalHost::Open(settings); }

void TerminalHost::Present(const ScreenView& screen) {
  Impl& t = *impl_;
  t.last_present = Clock::now();
  t.presented_once = true;
  if (!t.active) return;
  terminal::BuildFrame(screen, t.current, t.glyphs);
  t.have_current = true;
  t.cursor_column = screen.cursor_column;
  t.cursor_row = screen.cursor_row;
  t.cursor_visible = screen.cursor_visible;
  if (t.too_small) return;  // the notice stays until the window is large enough
  t.Draw();
}

void TerminalHost::Changed(const ScreenView& screen, Keyboard& keyboard) {
  constexpr std::int64_t kFrameMs = 16;  // about 60 frames a second
  Impl& t = *impl_;
  if (t.presented_once && ElapsedMs(t.last_present) < kFrameMs) return;
  Present(screen);
  ++t.stops_held;  // work goes on: no stop here
  Poll(keyboard);
  --t.stops_held;
}

void TerminalHost::Poll(Keyboard& keyboard) {
  impl_->Pump(0, keyboard);
  impl_->StopIfAsked();
}

void TerminalHost::WaitForInput(Keyboard& keyboard) {
  Impl& t = *impl_;
  while (keyboard.Empty() && !keyboard.BreakRequested()) {
    t.StopIfAsked();
    if (!t.active || t.hung_up) {
      keyboard.RequestBreak();  // nothing to wait for
      return;
    }
    if (!t.too_small) t.type_ahead.Deliver(keyboard);  // pasted keys waiting are input enough
    if (!keyboard.Empty()) return;
    t.Pump(t.SequenceWaitMs(), keyboard);
  }
}

void TerminalHost::Sleep(std::uint32_t ms, Keyboard& keyboard) {
  Impl& t = *impl_;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    t.StopIfAsked();
    const auto now = Clock::now();
    if (now >= deadline) break;
    // Whole milliseconds rounded up: the delay ends after its time, never before.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    int wait = static_cast<int>(left);
    int sequence = t.SequenceWaitMs();
    if (sequence >= 0 && sequence < wait) wait = sequence;
    if (!t.active || t.hung_up) {
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
      struct timespec ts {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
      ::nanosleep(&ts, nullptr);
      continue;
    }
    t.Pump(wait, keyboard);
  }
  t.Pump(0, keyboard);
}

std::uint32_t TerminalHost::MillisSinceMidnight() { return LocalMillisSinceMidnight(); }

void TerminalHost::Spin(Keyboard& keyboard) {
  ++impl_->stops_held;  // a loop that polls the clock may be amid a file's rewrite
  Sleep(1, keyboard);
  --impl_->stops_held;
}

void TerminalHost::Beep() {
  if (impl_->active) impl_->Bell();
}

void TerminalHost::Finish(const ScreenView& screen) {
  Impl& t = *impl_;
  if (!t.active) return;
  terminal::Frame last{};
  terminal::BuildFrame(screen, last, t.glyphs);
  t.Restore();
  // What the program left on its screen stays readable in the terminal.
  WriteAll(t.fd, terminal::ScreenText(last, t.controls->Encoding()));
}

}  // namespace platform
