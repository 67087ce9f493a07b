#include "platform/console/host.h"

namespace platform {

bool Keyboard::Push(KeyStroke k) {
  if (count_ == kCapacity) return false;
  keys_[(head_ + count_) % kCapacity] = k;
  ++count_;
  return true;
}

KeyStroke Keyboard::Pop() {
  KeyStroke k = keys_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return k;
}

}  // namespace platform
