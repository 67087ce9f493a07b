// The PC of one run: start-up, the run-time's I/O result and error stop,
// halt, heap, environment, and the interrupt call.
#include "platform/runtime/pc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/runtime/error_place.h"
#include "platform/dos/host_clock.h"
#include "platform/runtime/state.h"

namespace platform {
namespace {

constexpr std::uint16_t kDivisionByZero = 200;
constexpr std::uint16_t kHeapOverflow = 203;

}  // namespace

Pc::Pc(Host& host, RunOptions options) : state_(std::make_unique<PcState>(*this, host, std::move(options))) {
  auto& s = *state_;
  dos::Start(s, s.options.directory, s.options.environment, s.options.dos_major, s.options.dos_minor,
             s.options.standard_handles);
  ConsoleStart(s);
  AssignCrt(s, s.output);
  AssignCrt(s, s.input);
  s.output.mode = FileMode::Output;
  s.output.open_func(s.output);
  s.input.mode = FileMode::Input;
  s.input.open_func(s.input);
}

Pc::~Pc() { dos::CloseAll(*state_); }

int Pc::Run(const std::function<void(Pc&)>& program) {
  int exit_code = 0;
  state_->end = RunEnd{};
  try {
    program(*this);
  } catch (const HaltSignal& halt) {
    exit_code = halt.exit_code;
    if (state_->end.kind == RunEnd::Kind::Returned) state_->end.kind = RunEnd::Kind::Halted;
  } catch (...) {
    dos::CloseAll(*state_);
    state_->host.Finish(View());
    throw;
  }
  dos::CloseAll(*state_);
  state_->host.Finish(View());
  state_->end.exit_code = exit_code;
  return exit_code;
}

void Pc::SetIoChecking(bool on) { state_->io_checking = on; }
bool Pc::IoChecking() const { return state_->io_checking; }

// Taking the result settles the failures noted so far: the program has
// dealt with them, unless it gives the same result back to stop with.
std::uint16_t Pc::IOResult() {
  auto& s = *state_;
  std::uint16_t r = s.io_result;
  s.io_result = 0;
  s.taken_code = r;
  s.taken_mark = s.io_mark;
  s.io_mark = s.failures;
  return r;
}

std::uint16_t Pc::PendingIoResult() const { return state_->io_result; }

void Pc::SetIoError(std::uint16_t code) {
  auto& s = *state_;
  if (s.io_result || !code) return;
  s.io_result = code;
  if (code == s.taken_code) s.io_mark = s.taken_mark;
}

void Pc::CheckIo(Site site) {
  if (std::uint16_t code = state_->io_result) {
    state_->io_result = 0;
    Stop(code, site, true);
  }
}

void Pc::AfterIo(Site site) {
  if (state_->io_checking) CheckIo(site);
}

void Pc::RunError(std::uint16_t code, Site site) { Stop(code, site, false); }

void Pc::Stop(std::uint16_t code, Site site, bool io) {
  auto& s = *state_;
  RunEnd& end = s.end;
  end.kind = RunEnd::Kind::RunError;
  end.error = code;
  end.segment = ModuleNumber(site.file_name());
  end.offset = static_cast<std::uint16_t>(site.line() & 0xFFFF);
  if (io && s.failures > s.io_mark) end.cause = s.last_failure;
  char report[64];
  int n = std::snprintf(report, sizeof report, "Runtime error %03u at %04X:%04X.\r\n", code & 0xFFu, end.segment,
                        static_cast<unsigned>(end.offset));
  std::uint16_t written = 0;
  // Standard output on the console device: what a text written through it
  // left half read (a template that ends inside an escape sequence) must not
  // take the report's first characters.
  if (dos::IsDevice(s, 1)) s.console.con.Reset();
  dos::Write(s, 1, report, static_cast<std::uint16_t>(n), written);  // DOS standard output
  throw HaltSignal{code & 0xFF};
}

void Pc::Halt(int exit_code) { throw HaltSignal{exit_code}; }

namespace {

// Whether a failure was of the name a refusal is about: a name the program
// cut short for DOS (to 64 or 79 characters) is the start of it.
bool FailedOn(const FileFailure& failure, std::string_view subject) {
  return failure.operation != FileOperation::None && !failure.dos_name.empty() &&
         subject.substr(0, failure.dos_name.size()) == failure.dos_name;
}

}  // namespace

void Pc::Refuse(int refusal, std::string_view subject, int exit_code) {
  auto& s = *state_;
  RunEnd& end = s.end;
  end.kind = RunEnd::Kind::Refused;
  end.refusal = refusal;
  end.subject = std::string(subject);
  if (!subject.empty()) {
    const ResolvedName r = dos::Resolve(s, subject);
    end.subject_path = r.host_path;
    end.subject_kind = dos::KindOf(s, subject);
  }
  if (FailedOn(s.last_failure, subject)) end.cause = s.last_failure;
  throw HaltSignal{exit_code};
}

void Pc::Fail(File& f, FileOperation operation, std::uint16_t code, Site site) {
  auto& s = *state_;
  FileFailure failure{.operation = operation, .error = code, .record_size = f.record_size};
  if (f.handle >= 0) {
    dos::NoteHandleFailure(s, static_cast<std::uint16_t>(f.handle), std::move(failure));
  } else {
    failure.dos_name = std::string(f.name.data(), strnlen(f.name.data(), f.name.size()));
    dos::NoteFailure(s, std::move(failure));
  }
  Stop(code, site, true);
}

const RunEnd& Pc::End() const { return state_->end; }

const FileFailure& Pc::LastFailure() const { return state_->last_failure; }

void* Pc::GetMem(std::size_t bytes, Site site) {
  auto& s = *state_;
  void* block = nullptr;
  if (bytes <= s.options.heap_limit - s.heap_used) block = ::operator new(bytes, std::nothrow);
  if (!block) RunError(kHeapOverflow, site);
  s.heap_used += bytes;
  return block;
}

void Pc::FreeMem(void* block, std::size_t bytes) {
  if (!block) return;
  ::operator delete(block);
  state_->heap_used -= bytes;
}

std::int32_t Pc::Percent(std::int32_t i, std::int32_t n, Site site) {
  if (n == 0) RunError(kDivisionByZero, site);
  // i / n x 100 to the nearest whole number, a half going up, without the
  // rounding errors of binary fractions.
  std::int64_t num = 200 * static_cast<std::int64_t>(i) + n;
  std::int64_t den = 2 * static_cast<std::int64_t>(n);
  if (den < 0) {
    num = -num;
    den = -den;
  }
  std::int64_t q = num / den;
  if (num % den != 0 && num < 0) --q;  // floor
  return static_cast<std::int32_t>(q);
}

std::string Pc::GetEnv(std::string_view name) const {
  auto it = state_->env.find(std::string(name));
  return it == state_->env.end() ? std::string() : it->second;
}

std::uint16_t Pc::DosVersion() const {
  return static_cast<std::uint16_t>(state_->options.dos_major | (state_->options.dos_minor << 8));
}

DirectoryClaim Pc::ClaimDirectory(std::string_view sharing_like) {
  return dos::ClaimDirectory(*state_, sharing_like);
}

FileKind Pc::KindOf(std::string_view name) { return dos::KindOf(*state_, name); }

char Pc::UnmappedDrive(std::string_view name) {
  return name.empty() ? 0 : dos::Resolve(*state_, name).unmapped_drive;
}

const std::vector<std::string>& Pc::Warnings() const { return state_->warnings; }
void Pc::Warn(std::string_view warning) { dos::Warn(*state_, std::string(warning)); }

void Pc::Note(std::string_view kind, std::string_view note) {
  for (auto& [k, text] : state_->notes) {
    if (k == kind) {
      text = note;
      return;
    }
  }
  state_->notes.emplace_back(kind, note);
}

std::vector<std::string> Pc::Notes() const {
  std::vector<std::string> notes;
  for (const auto& [kind, text] : state_->notes) notes.push_back(text);
  return notes;
}

LocalTime Pc::Now() const { return LocalNow(); }

std::uint16_t Pc::FindFirst(std::string_view path, std::uint8_t attributes) {
  return dos::FindFirst(*state_, path, attributes);
}

const std::string& Pc::CurrentDirectory() const { return state_->cwd; }

void Pc::Intr(std::uint8_t number, Registers& regs, void* address) {
  auto& s = *state_;
  if (s.trace) s.trace(number, regs);
  switch (number) {
    case 0x21:
      dos::Interrupt(s, regs, address);
      break;
    case 0x10:
      VideoInterrupt(s, regs, address);
      break;
    case 0x1A:
      ClockInterrupt(s, regs);
      break;
    default:
      break;
  }
}

const std::array<std::uint8_t, kFontBytes>& Pc::LoadedFont() const { return state_->font; }
std::uint16_t Pc::CursorShape() const { return state_->cursor_shape; }

}  // namespace platform
