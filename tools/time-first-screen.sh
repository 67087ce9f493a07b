#!/usr/bin/env bash
# Measures how long `make demo` takes from a fresh clone to the list on the
# screen: clones the repository into a temporary directory, runs `make demo`
# in an 80x25 tmux pane and times until the list screen shows, then quits.
#   tools/time-first-screen.sh [REPO [BRANCH]]     (default: this checkout, HEAD)
set -u
repo="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
branch="${2:-$(git -C "$repo" rev-parse --abbrev-ref HEAD)}"
tmp="$(mktemp -d)"
socket="varnek-time-$$"
trap 'tmux -L "$socket" kill-server >/dev/null 2>&1; rm -rf "$tmp"' EXIT
git clone -q -b "$branch" "$repo" "$tmp/clone" || exit 1
start=$(date +%s.%N)
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "cd $(printf '%q' "$tmp/clone") && make demo 2>&1; sleep 600" || exit 1
while ! tmux -L "$socket" capture-pane -p | grep -qF "Varnek by Dravon [QZR]"; do
  if (($(date +%s) - ${start%.*} > 600)); then
    echo "no list after 600 s:" >&2
    tmux -L "$socket" capture-pane -p >&2
    exit 1
  fi
  sleep 0.1
done
end=$(date +%s.%N)
tmux -L "$socket" send-keys Escape
awk -v s="$start" -v e="$end" 'BEGIN { printf "make demo: the list after %.1f s\n", e - s }'
tests="$(find "$tmp/clone/build" -name 'varnek_tests' -o -name '*_tests' | head -1)"
[ -z "$tests" ] && echo "no test was built" || echo "a test was built: $tests"
