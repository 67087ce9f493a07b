// The keys a host holds for the PC's keyboard, and when they are lost.
//
// The PC's own rule holds: a key that arrives while the 15-key buffer is full
// is lost, and the PC beeps. So a held key, repeating faster than the program
// reads, never runs more than a buffer's worth of keys ahead of the screen.
// Text pasted into the terminal is the one exception: it arrives as many
// characters in one read, faster than any program reads keys, and its
// characters (and the Enter that ends a pasted line) wait here until the
// buffer has room, so that a paste into a line of input is not cut short.
// A held key's repeats arrive one to a read and never wait here.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "platform/console/host.h"
#include "platform/console/keys.h"

namespace platform {

class TypeAhead {
 public:
  // A paste waits up to here beyond the buffer: the longest line a program
  // reads (255 characters) and its Enter.
  static constexpr std::size_t kMaxWaiting = 256;

  // Takes the keys of one read, in the order they came; returns how many of
  // them were lost. A Ctrl-Break is requested at once, ahead of waiting keys;
  // anything else that is not a keystroke is left to the host.
  int Arrive(const std::vector<DecodedKey>& keys, Keyboard& keyboard);
  // Moves waiting keys into the buffer as it has room.
  void Deliver(Keyboard& keyboard);
  bool Empty() const { return waiting_.empty(); }
  std::size_t Waiting() const { return waiting_.size(); }
  void Clear() { waiting_.clear(); }

  // The keys that may wait when they come as part of a paste: printable
  // characters and Enter.
  static bool IsText(const KeyStroke& key);

 private:
  std::deque<KeyStroke> waiting_;
};

}  // namespace platform
