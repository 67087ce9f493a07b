#include "platform/window/window_host.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console/keys.h"
#include "platform/console/screen_text.h"
#include "platform/dos/host_clock.h"
#include "platform/window/sdl_keys.h"

namespace platform {

namespace {

constexpr std::uint64_t kFrameMs = 16;  // work with no wait shows at most about 60 frames a second

// The largest whole number by which the picture fits the display's usable
// area; at least 1.
int ScaleToFit() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  int scale = std::min(usable.w / vga::kWidth, usable.h / vga::kHeight);
  return std::max(scale, 1);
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

}  // namespace

struct WindowHost::Impl {
  SDL_Window* window = nullptr;
  int scale = 1;
  bool closed = false;  // the window was closed: the run ends as after a hang-up
  std::uint64_t start_ticks = 0;
  std::uint64_t last_present = 0;
  bool presented_once = false;

  // The screen as last presented, and what the window shows of it: the
  // picture, unscaled, of which only what changes is drawn again.
  std::array<std::uint8_t, kScreenBytes> cells{};
  std::array<std::uint8_t, kFontBytes> font{};
  ScreenView screen;
  bool have_screen = false;
  bool drawn = false;
  bool whole = true;  // the next drawing covers the whole window (the first, after a resize, exposed)
  vga::Phase drawn_phase;
  vga::Picture picture;
  vga::Picture next;
  std::vector<std::uint8_t> line;  // one scaled pixel line in the window's format

  KeyDecoder decoder;
  std::vector<DecodedKey> decoded;
  // A letter or digit just pressed with Ctrl or Alt was taken as a key of
  // its own: the same character coming as text is not typed too.
  SDL_Keycode swallow_text = 0;
  std::function<void()> wait_hook;

  ~Impl() { Close(); }

  void Close() {
    if (!window) return;
    SDL_DestroyWindow(window);
    window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Where the picture lies in a window of w x h pixels: scaled by the
  // largest whole number that fits (at least 1), in the middle.
  struct Placement {
    int scale, x, y;
  };
  static Placement Place(int w, int h) {
    int s = std::max(1, std::min(w / vga::kWidth, h / vga::kHeight));
    return Placement{s, (w - vga::kWidth * s) / 2, (h - vga::kHeight * s) / 2};
  }

  // Draws a rectangle of the picture (in its own pixels) into the surface.
  void Blit(SDL_Surface* surface, const Placement& at, int x0, int y0, int w, int h) {
    const int bpp = surface->format->BytesPerPixel;
    line.resize(static_cast<std::size_t>(w * at.scale * bpp));
    for (int y = y0; y < y0 + h; ++y) {
      std::uint32_t last_rgb = 0xFFFFFFFFu;
      Uint32 mapped = 0;
      std::uint8_t* out = line.data();
      for (int x = x0; x < x0 + w; ++x) {
        std::uint32_t rgb = vga::PixelAt(picture, x, y);
        if (rgb != last_rgb) {
          mapped = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                              static_cast<Uint8>(rgb));
          last_rgb = rgb;
        }
        for (int i = 0; i < at.scale; ++i, out += bpp) std::memcpy(out, &mapped, static_cast<std::size_t>(bpp));
      }
      for (int i = 0; i < at.scale; ++i) {
        int wy = at.y + y * at.scale + i;
        if (wy < 0 || wy >= surface->h) continue;
        auto* row = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(wy) * surface->pitch;
        std::memcpy(row + static_cast<std::ptrdiff_t>(at.x + x0 * at.scale) * bpp, line.data(), line.size());
      }
    }
  }

  // The cells of one row that differ between the two pictures: the first and
  // last column, or false when none does.
  static bool ChangedColumns(const vga::Picture& a, const vga::Picture& b, int row, int& first, int& last) {
    first = kColumns;
    last = -1;
    const std::size_t cell_bytes = vga::kCellWidth * 3;
    for (int y = row * vga::kCellHeight; y < (row + 1) * vga::kCellHeight; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * vga::kWidth * 3;
      if (std::memcmp(a.data() + at, b.data() + at, vga::kWidth * 3) == 0) continue;
      for (int c = 0; c < kColumns; ++c)
        if (std::memcmp(a.data() + at + c * cell_bytes, b.data() + at + c * cell_bytes, cell_bytes) != 0) {
          first = std::min(first, c);
          last = std::max(last, c);
        }
    }
    return last >= 0;
  }

  std::uint64_t Now() const { return SDL_GetTicks64() - start_ticks; }

  // Whether the picture changes with the blink phase: a cursor is drawn, or
  // a cell blinks.
  bool Blinks() const {
    if (!have_screen) return false;
    if (vga::CursorLines(screen.cursor_shape) != 0) return true;
    for (int i = 1; i < kScreenBytes; i += 2)
      if (cells[static_cast<std::size_t>(i)] & 0x80) return true;
    return false;
  }

  // Draws the screen in the blink phase of now: the whole window, or the
  // cells that changed since the last drawing.
  void Draw() {
    if (!have_screen || !window) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    drawn_phase = vga::PhaseAt(Now());
    vga::Render(screen, drawn_phase, next);
    const Placement at = Place(surface->w, surface->h);
    std::vector<SDL_Rect> rects;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    if (whole || picture.size() != next.size()) {
      picture.swap(next);
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      Blit(surface, at, 0, 0, vga::kWidth, vga::kHeight);
      rects.push_back(SDL_Rect{0, 0, surface->w, surface->h});
      whole = false;
    } else {
      std::vector<std::pair<int, int>> changed(kRows, {0, -1});
      for (int row = 0; row < kRows; ++row)
        ChangedColumns(picture, next, row, changed[static_cast<std::size_t>(row)].first,
                       changed[static_cast<std::size_t>(row)].second);
      picture.swap(next);
      for (int row = 0; row < kRows; ++row) {
        auto [first, last] = changed[static_cast<std::size_t>(row)];
        if (last < first) continue;
        const int x = first * vga::kCellWidth, w = (last - first + 1) * vga::kCellWidth;
        Blit(surface, at, x, row * vga::kCellHeight, w, vga::kCellHeight);
        rects.push_back(SDL_Rect{at.x + x * at.scale, at.y + row * vga::kCellHeight * at.scale, w * at.scale,
                                 vga::kCellHeight * at.scale});
      }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
    drawn = true;
  }

  // Draws again when the blink phase has moved on and the picture shows it.
  void FollowPhase() {
    if (drawn && vga::PhaseAt(Now()) != drawn_phase && Blinks()) Draw();
  }

  // How long to wait at most before the picture must change.
  std::uint64_t MsToNextChange() const {
    if (!Blinks()) return 1000;
    std::uint64_t now = Now();
    return vga::NextPhaseChange(now) - now;
  }

  void Feed(const std::string& bytes) {
    for (char c : bytes) decoder.Feed(static_cast<std::uint8_t>(c), decoded);
    if (decoder.Pending()) decoder.Timeout(decoded);  // a key's bytes are all here
  }

  void Handle(const SDL_Event& e, Keyboard& keyboard) {
    switch (e.type) {
      case SDL_QUIT:
        Hang(keyboard);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) Hang(keyboard);
        else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          Redraw();
        break;
      case SDL_KEYDOWN: {
        const SDL_Keysym& k = e.key.keysym;
        auto bytes = window::TerminalBytes(k.scancode, k.sym, k.mod);
        swallow_text = bytes && (k.mod & (KMOD_CTRL | KMOD_ALT)) && k.sym > 0x20 && k.sym < 0x7F ? k.sym : 0;
        if (bytes) Feed(*bytes);
        break;
      }
      case SDL_TEXTINPUT: {
        const char* text = e.text.text;
        bool same_key = swallow_text != 0 && text[0] != 0 && text[1] == 0 &&
                        SDL_tolower(static_cast<unsigned char>(text[0])) == swallow_text;
        swallow_text = 0;
        if (!same_key) Feed(text);
        break;
      }
      default:
        break;
    }
    Deliver(keyboard);
  }

  // Closing the window is a hang-up: no key will come, so the program is
  // stopped as by Ctrl-Break.
  void Hang(Keyboard& keyboard) {
    closed = true;
    keyboard.RequestBreak();
  }

  // Keys go into the 15-key buffer as it has room. Ctrl-Z has no job to
  // stop in a window: it is dropped. Ctrl-L draws the whole window anew.
  void Deliver(Keyboard& keyboard) {
    if (DeliverKeys(decoded, keyboard).redraw) Redraw();
  }

  // The whole window from the screen last presented, nothing of what it
  // showed trusted.
  void Redraw() {
    whole = true;
    Draw();
  }

  void PumpAll(Keyboard& keyboard) {
    Deliver(keyboard);
    if (!window) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e, keyboard);
    FollowPhase();
  }

  // Waits up to ms for an event, takes every event that came, and follows
  // the blink phase.
  void WaitEvent(std::uint64_t ms, Keyboard& keyboard) {
    if (!window || closed) {
      SDL_Delay(static_cast<Uint32>(ms));
      return;
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(std::max<std::uint64_t>(ms, 1)))) Handle(e, keyboard);
    PumpAll(keyboard);
  }

  void CallHook() {
    if (wait_hook) wait_hook();
  }
};

WindowHost::WindowHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowHost::~WindowHost() = default;

std::unique_ptr<WindowHost> WindowHost::Open() {
  auto impl = std::make_unique<Impl>();
  // The window's own pixels, updated where the screen changed, rather than
  // a texture drawn whole for every change.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  // With no display SDL falls back on a driver that shows nothing: a window
  // nobody sees would wait for keys for ever. Only asked for by name (tests).
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("cannot open a window: no X or Wayland display could be reached (DISPLAY, WAYLAND_DISPLAY)");
  }
  impl->scale = ScaleToFit();
  impl->window = SDL_CreateWindow("Varnek", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, vga::kWidth * impl->scale,
                                  vga::kHeight * impl->scale, SDL_WINDOW_RESIZABLE);
  if (!impl->window) {
    std::string error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("cannot open a window: " + error);
  }
  if (!SDL_GetWindowSurface(impl->window)) {
    std::string error = SDL_GetError();
    impl->Close();
    throw std::runtime_error("cannot draw in a window: " + error);
  }
  // A window made larger or smaller keeps whole pixels, with a black border.
  SDL_SetWindowMinimumSize(impl->window, vga::kWidth, vga::kHeight);
  SDL_StartTextInput();
  impl->start_ticks = SDL_GetTicks64();
  impl->screen.cells = impl->cells.data();
  impl->screen.font = &impl->font;
  return std::unique_ptr<WindowHost>(new WindowHost(std::move(impl)));
}

void WindowHost::Present(const ScreenView& view) {
  Impl& w = *impl_;
  w.last_present = w.Now();
  w.presented_once = true;
  bool same = w.have_screen && std::memcmp(w.cells.data(), view.cells, kScreenBytes) == 0 &&
              w.font == *view.font && w.screen.cursor_column == view.cursor_column &&
              w.screen.cursor_row == view.cursor_row && w.screen.cursor_shape == view.cursor_shape;
  if (same) {
    w.FollowPhase();
    return;
  }
  std::memcpy(w.cells.data(), view.cells, kScreenBytes);
  w.font = *view.font;
  w.screen.cursor_column = view.cursor_column;
  w.screen.cursor_row = view.cursor_row;
  w.screen.cursor_visible = view.cursor_visible;
  w.screen.cursor_shape = view.cursor_shape;
  w.have_screen = true;
  w.Draw();
}

void WindowHost::Changed(const ScreenView& screen, Keyboard& keyboard) {
  Impl& w = *impl_;
  if (w.presented_once && w.Now() - w.last_present < kFrameMs) return;
  Present(screen);
  Poll(keyboard);
}

void WindowHost::Poll(Keyboard& keyboard) { impl_->PumpAll(keyboard); }

void WindowHost::WaitForInput(Keyboard& keyboard) {
  Impl& w = *impl_;
  w.PumpAll(keyboard);
  while (keyboard.Empty() && !keyboard.BreakRequested()) {
    if (w.closed || !w.window) {
      keyboard.RequestBreak();  // nothing to wait for
      return;
    }
    w.CallHook();
    if (!keyboard.Empty() || keyboard.BreakRequested()) break;
    w.WaitEvent(w.MsToNextChange(), keyboard);
  }
}

void WindowHost::Sleep(std::uint32_t ms, Keyboard& keyboard) {
  Impl& w = *impl_;
  w.PumpAll(keyboard);
  w.CallHook();
  const std::uint64_t deadline = w.Now() + ms;
  for (;;) {
    std::uint64_t now = w.Now();
    if (now >= deadline) break;
    w.WaitEvent(std::min(deadline - now, w.MsToNextChange()), keyboard);
  }
  w.PumpAll(keyboard);
}

std::uint32_t WindowHost::MillisSinceMidnight() { return LocalMillisSinceMidnight(); }

void WindowHost::Spin(Keyboard& keyboard) { Sleep(1, keyboard); }

void WindowHost::Beep() {
  if (::isatty(STDOUT_FILENO)) WriteAll(STDOUT_FILENO, "\a");
}

void WindowHost::Finish(const ScreenView& screen) {
  impl_->Close();
  WriteAll(STDOUT_FILENO, ScreenLines(screen));
}

int WindowHost::Scale() const { return impl_->scale; }

vga::Picture WindowHost::ReadWindow(int& width, int& height) {
  Impl& w = *impl_;
  vga::Picture pixels;
  width = height = 0;
  SDL_Surface* surface = w.window ? SDL_GetWindowSurface(w.window) : nullptr;
  if (!surface) return pixels;
  width = surface->w;
  height = surface->h;
  pixels.resize(static_cast<std::size_t>(width) * height * 3);
  const int bpp = surface->format->BytesPerPixel;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Uint32 value = 0;
      std::memcpy(&value, static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch +
                              static_cast<std::ptrdiff_t>(x) * bpp,
                  static_cast<std::size_t>(bpp));
      std::uint8_t* out = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
      SDL_GetRGB(value, surface->format, &out[0], &out[1], &out[2]);
    }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return pixels;
}

vga::Phase WindowHost::ShownPhase() const { return impl_->drawn_phase; }

void WindowHost::PaintOver(std::uint32_t rgb) {
  SDL_Surface* surface = impl_->window ? SDL_GetWindowSurface(impl_->window) : nullptr;
  if (!surface) return;
  SDL_FillRect(surface, nullptr,
               SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                          static_cast<Uint8>(rgb)));
  SDL_UpdateWindowSurface(impl_->window);
}

void WindowHost::SetWaitHook(std::function<void()> hook) { impl_->wait_hook = std::move(hook); }

}  // namespace platform
