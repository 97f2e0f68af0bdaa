#!/usr/bin/env bash
# The manual pages keep up with the programs: every option and command that
# a program's --help lists appears in its manual page.
#
#   manpages_test.sh MAN_DIR PROGRAM...
set -u
MAN_DIR="$1"
shift

failures=0
for prog in "$@"; do
  name="$(basename "$prog")"
  page="$MAN_DIR/$name.1"
  if [ ! -r "$page" ]; then
    echo "FAIL: no manual page $page for $name"
    failures=$((failures + 1))
    continue
  fi
  if ! help="$("$prog" --help 2>&1)"; then
    echo "FAIL: $name --help failed: $help"
    failures=$((failures + 1))
    continue
  fi
  # The page's text without roff escapes: \- is a minus, \fB..\fP fonts.
  text="$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\c//g' "$page")"
  # Options anywhere in the help; commands are the words that open the
  # lines of a "Commands:" block.
  words="$(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u)"
  words+=$'\n'"$(awk '/^Commands:/ { inside = 1; next }
                     /^[^ ]/ { inside = 0 }
                     inside && /^  [a-z]/ { print $1 }' <<<"$help" | sort -u)"
  for word in $words; do
    if ! grep -qF -- "$word" <<<"$text"; then
      echo "FAIL: packaging/man/$name.1 does not describe '$word' (from $name --help)"
      failures=$((failures + 1))
    fi
  done
done
if [ $failures -ne 0 ]; then
  echo "$failures manual page check(s) failed"
  exit 1
fi
echo "manual pages describe every option and command"
