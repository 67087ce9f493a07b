#include "platform/window/window_host.h"

#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/screen_text.h"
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
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int scale = 1;
  bool closed = false;  // the window was closed: the run ends as after a hang-up
  std::uint64_t start_ticks = 0;
  std::uint64_t last_present = 0;
  bool presented_once = false;

  // The screen as last presented, and what the window shows of it.
  std::array<std::uint8_t, kScreenBytes> cells{};
  std::array<std::uint8_t, kFontBytes> font{};
  ScreenView screen;
  bool have_screen = false;
  bool drawn = false;
  vga::Phase drawn_phase;
  vga::Picture picture;

  KeyDecoder decoder;
  std::vector<DecodedKey> decoded;
  // A letter or digit just pressed with Ctrl or Alt was taken as a key of
  // its own: the same character coming as text is not typed too.
  SDL_Keycode swallow_text = 0;
  std::function<void()> wait_hook;

  ~Impl() { Close(); }

  void Close() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (window) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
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

  void Show() {
    if (!renderer) return;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  }

  void Draw() {
    if (!have_screen || !window) return;
    drawn_phase = vga::PhaseAt(Now());
    vga::Render(screen, drawn_phase, picture);
    SDL_UpdateTexture(texture, nullptr, picture.data(), vga::kWidth * 3);
    Show();
    SDL_RenderPresent(renderer);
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
        else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Draw();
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

  // Keys go into the 15-key buffer as it has room; those that come faster
  // wait here. Ctrl-Z has no job to stop in a window: it is dropped.
  void Deliver(Keyboard& keyboard) {
    constexpr std::size_t kMaxWaitingKeys = 4096;
    std::size_t taken = 0;
    for (; taken < decoded.size(); ++taken) {
      const DecodedKey& k = decoded[taken];
      if (k.kind == DecodedKey::Kind::Break) {
        keyboard.RequestBreak();
      } else if (k.kind == DecodedKey::Kind::Stop) {
      } else if (keyboard.Full()) {
        break;
      } else {
        keyboard.Push(k.key);
      }
    }
    decoded.erase(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(taken));
    if (decoded.size() > kMaxWaitingKeys) decoded.resize(kMaxWaitingKeys);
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
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // whole pixels, never smoothed
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  impl->scale = ScaleToFit();
  impl->window = SDL_CreateWindow("Varnek", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, vga::kWidth * impl->scale,
                                  vga::kHeight * impl->scale, SDL_WINDOW_RESIZABLE);
  if (!impl->window) {
    std::string error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("cannot open a window: " + error);
  }
  impl->renderer = SDL_CreateRenderer(impl->window, -1, 0);
  if (!impl->renderer) impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
  if (impl->renderer)
    impl->texture = SDL_CreateTexture(impl->renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                      vga::kWidth, vga::kHeight);
  if (!impl->renderer || !impl->texture) {
    std::string error = SDL_GetError();
    impl->Close();
    throw std::runtime_error("cannot draw in a window: " + error);
  }
  // A window made larger or smaller keeps whole pixels, with a black border.
  SDL_RenderSetLogicalSize(impl->renderer, vga::kWidth, vga::kHeight);
  SDL_RenderSetIntegerScale(impl->renderer, SDL_TRUE);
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

std::uint32_t WindowHost::MillisSinceMidnight() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  ::localtime_r(&now.tv_sec, &local);
  auto seconds = static_cast<std::uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  return seconds * 1000u + static_cast<std::uint32_t>(now.tv_nsec / 1000000);
}

void WindowHost::Spin(Keyboard& keyboard) { Sleep(1, keyboard); }

void WindowHost::Finish(const ScreenView& screen) {
  impl_->Close();
  WriteAll(STDOUT_FILENO, ScreenLines(screen));
}

int WindowHost::Scale() const { return impl_->scale; }

vga::Picture WindowHost::ReadWindow(int& width, int& height) {
  Impl& w = *impl_;
  vga::Picture pixels;
  width = height = 0;
  if (!w.renderer) return pixels;
  SDL_GetRendererOutputSize(w.renderer, &width, &height);
  pixels.resize(static_cast<std::size_t>(width) * height * 3);
  w.Show();  // the back buffer holds what was last presented
  SDL_Rect all{0, 0, width, height};
  // Read in output pixels, not in the logical 720x400.
  SDL_RenderSetLogicalSize(w.renderer, 0, 0);
  SDL_RenderSetScale(w.renderer, 1.0f, 1.0f);
  SDL_RenderSetViewport(w.renderer, nullptr);
  if (SDL_RenderReadPixels(w.renderer, &all, SDL_PIXELFORMAT_RGB24, pixels.data(), width * 3) != 0) pixels.clear();
  SDL_RenderSetLogicalSize(w.renderer, vga::kWidth, vga::kHeight);
  SDL_RenderSetIntegerScale(w.renderer, SDL_TRUE);
  w.Show();
  SDL_RenderPresent(w.renderer);
  return pixels;
}

vga::Phase WindowHost::ShownPhase() const { return impl_->drawn_phase; }

void WindowHost::SetWaitHook(std::function<void()> hook) { impl_->wait_hook = std::move(hook); }

}  // namespace platform
