#!/usr/bin/env bash
# The program above the platform talks only to the platform: no host, file,
# clock, terminal, window or picture-file header anywhere under src/ outside
# src/platform/.
set -u
src="$(dirname "$0")/../src"
bad=$(grep -rnE '#include[[:space:]]*<(unistd\.h|fcntl\.h|sys/[^>]*|dirent\.h|termios\.h|poll\.h|signal\.h|csignal|n?curses[^>]*|cstdio|stdio\.h|fstream|filesystem|chrono|ctime|time\.h|SDL[^>]*|png\.h)>' \
      "$src" --include='*.cpp' --include='*.h' | grep -v "^$src/platform/")
if [ -n "$bad" ]; then
  echo "Host headers above the platform:"
  echo "$bad"
  exit 1
fi
echo "layering: clean"
