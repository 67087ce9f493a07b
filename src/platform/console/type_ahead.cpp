#include "platform/console/type_ahead.h"

namespace platform {

bool TypeAhead::IsText(const KeyStroke& key) {
  return (key.ascii >= 32 && key.ascii != 127) || key.ascii == 13;
}

void TypeAhead::Deliver(Keyboard& keyboard) {
  while (!waiting_.empty() && keyboard.Push(waiting_.front())) waiting_.pop_front();
}

int TypeAhead::Arrive(const std::vector<DecodedKey>& keys, Keyboard& keyboard) {
  Deliver(keyboard);
  std::size_t count = 0;
  for (const DecodedKey& k : keys)
    if (k.kind == DecodedKey::Kind::Key) ++count;
  // Many keys in one read are a paste; so is a read that comes while a
  // paste still waits (a long paste is read in pieces).
  const bool paste = count > 1 || !waiting_.empty();
  int lost = 0;
  for (const DecodedKey& k : keys) {
    if (k.kind == DecodedKey::Kind::Break) {
      keyboard.RequestBreak();
      continue;
    }
    if (k.kind != DecodedKey::Kind::Key) continue;  // not a keystroke: the host's own business
    if (waiting_.empty() && keyboard.Push(k.key)) continue;
    if (paste && IsText(k.key) && waiting_.size() < kMaxWaiting) waiting_.push_back(k.key);
    else ++lost;
  }
  return lost;
}

}  // namespace platform
