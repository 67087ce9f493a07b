#include "platform/terminal/ansi_bbs.h"

namespace platform::terminal {

std::string AnsiBbsControls::MoveTo(int row, int column) const {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

std::string AnsiBbsControls::MoveToColumn(int) const { return {}; }

// ColorsFor gives ANSI's colour numbers already: 30 to 37, 40 to 47.
std::string AnsiBbsControls::Foreground(int color) const { return "\x1b[" + std::to_string(30 + color) + "m"; }

std::string AnsiBbsControls::Background(int color) const { return "\x1b[" + std::to_string(40 + color) + "m"; }

std::string AnsiBbsControls::ChangeColors(const CellColors* now, const CellColors& want, ColorDepth) const {
  std::string params;
  auto add = [&params](int p) {
    if (!params.empty()) params.push_back(';');
    params += std::to_string(p);
  };
  // Bold and blink are turned off only by 0, which resets the colours too.
  const bool reset = now == nullptr || (now->bold && !want.bold) || (now->blink && !want.blink) ||
                     (now->reverse && !want.reverse);
  if (reset) add(0);
  if (want.bold && (reset || !now->bold)) add(1);
  if (want.blink && (reset || !now->blink)) add(5);
  if (want.reverse && (reset || !now->reverse)) add(7);
  if (reset || want.foreground != now->foreground) add(30 + want.foreground);
  if (reset || want.background != now->background) add(40 + want.background);
  return "\x1b[" + params + "m";
}

}  // namespace platform::terminal
