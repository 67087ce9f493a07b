// Runs part of a test as another user of the machine: a board's programs run
// under the board's own user, the SysOp's Varnek under another.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace posix_testing {

// The unprivileged user (and group) the tests run as.
inline constexpr uid_t kOtherUser = 4321;

// Makes this process the other user, with no supplementary group: true
// when it is one now.
inline bool BecomeOtherUser() {
  return ::setgroups(0, nullptr) == 0 && ::setresgid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
         ::setresuid(kOtherUser, kOtherUser, kOtherUser) == 0;
}

// Writes all of `text` to the descriptor.
inline void Say(int out, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(out, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// A child process that runs `body`, as the other user when `other_user`;
// what the body writes to the descriptor it is given is read back here. The
// child ends when the body returns (with 90 when it could not drop its
// privileges), or is killed with the Child.
class Child {
 public:
  Child(bool other_user, const std::function<void(int out)>& body) {
    if (::pipe(out_) != 0) return;
    pid_ = ::fork();
    if (pid_ != 0) {
      ::close(out_[1]);
      return;
    }
    ::close(out_[0]);
    if (other_user && !BecomeOtherUser()) ::_exit(90);
    body(out_[1]);
    ::_exit(0);
  }
  ~Child() {
    if (pid_ > 0 && !finished_) {
      ::kill(pid_, SIGKILL);
      Finish();
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Reads what the child says, up to `bytes` (all it says until it ends when
  // 0), without waiting for it to end otherwise.
  std::string Read(std::size_t bytes) {
    std::string said;
    char c;
    while ((bytes == 0 || said.size() < bytes) && ::read(out_[0], &c, 1) == 1) said += c;
    return said;
  }
  // Waits for the child's end: what it said besides, and its exit status.
  std::string Finish() {
    std::string said = Read(0);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ::close(out_[0]);
    finished_ = true;
    return said;
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    Finish();
  }
  int exit_status() const { return exit_status_; }

 private:
  int out_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool finished_ = false;
  int exit_status_ = -1;
};

}  // namespace posix_testing
