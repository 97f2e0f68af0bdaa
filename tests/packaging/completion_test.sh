#!/usr/bin/env bash
# zelvocli's bash completion, run as bash runs it: commands, options, file
# arguments, and the command names and keys that "zelvocli cmd --list" of
# the zelvocli being completed prints; and the option values of the
# completions of zelvosim and zelvodemo beside COMPLETION_FILE.
#
#   completion_test.sh COMPLETION_FILE [ZELVOCLI]
#
# With ZELVOCLI, also completes from the real program's list, so that a
# change of its format shows here.
#
# Exits 77 (skipped) when bash-completion is not installed.
set -u
COMPLETION="$(realpath "$1")"
REAL_ZELVOCLI="${2:+$(realpath "$2")}"
BASH_COMPLETION=/usr/share/bash-completion/bash_completion
if [ ! -r "$BASH_COMPLETION" ]; then
  echo "SKIP: bash-completion is not installed"
  exit 77
fi
# shellcheck disable=SC1090
source "$BASH_COMPLETION"
# shellcheck disable=SC1090
source "$COMPLETION"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A zelvocli whose command list has names alone and names with their keys,
# each followed by an indented description that may show KEY=VALUE text of
# its own.
cat >"$work/zelvocli" <<'LIST'
#!/bin/sh
[ "$1 $2" = "cmd --list" ] || exit 2
cat <<'OUT'
poll-sw
    Poll software version (MID 132)
init x=0 y=0 z=0 clk=96250 week=0 tow=0 channels=12
    Receiver initialisation; pc-time=1 takes the clock, portN="A,B" is not a key
set-baud baud=115200
    Main serial port
almanac-upload file=(none)
    Load an almanac file
OUT
LIST
chmod +x "$work/zelvocli"
mkdir "$work/files"
touch "$work/files/capture.bin" "$work/files/track.kml" "$work/files/aid.ee" "$work/files/notes.txt"
cd "$work/files" || exit 1

failures=0
# check "LINE" "EXPECTED WORDS": completes at the end of LINE (whose first
# word is replaced by the fake zelvocli) and compares the sorted candidates.
check() {
  local line="$1" expected="$2"
  local full="$work/zelvocli ${line#zelvocli }"
  COMP_LINE="$full"
  COMP_POINT=${#full}
  # Words as readline splits them: at blanks, and around "=" and ":" of
  # COMP_WORDBREAKS, which stand as words of their own.
  local split
  split="$(sed 's/\([=:]\)/ \1 /g' <<<"$full")"
  read -r -a COMP_WORDS <<<"$split"
  [[ $split == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _zelvocli
  local got
  got="$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)"
  if [ "$got" != "$expected" ]; then
    echo "FAIL: '$line' completes to '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

check "zelvocli " "--help --version cmd compare decode ee-info ee-make export help log nmea record report stats ttff"
check "zelvocli ee-" "ee-info ee-make"
check "zelvocli decode " "aid.ee capture.bin notes.txt track.kml"
check "zelvocli log --" "--allow-empty --filter --help --hex-dump --kml --stats --version"
check "zelvocli decode --" "--allow-empty --help --stats --version"
check "zelvocli ee-info --" "--help --version"
check "zelvocli nmea --" "--allow-empty --help --version"
check "zelvocli log --kml " "track.kml"
check "zelvocli ee-info " "aid.ee"
check "zelvocli ee-make --day " "0 1 2 3 4 5 6"
check "zelvocli cmd " "--help --list --version almanac-upload init poll-sw set-baud"
check "zelvocli cmd p" "poll-sw"
check "zelvocli cmd init " "channels= clk= tow= week= x= y= z="
check "zelvocli cmd init x=1 w" "week="
check "zelvocli cmd set-baud " "baud="
check "zelvocli cmd poll-sw " ""
check "zelvocli cmd init --" "--baud --help --to --version --wait-reply"
check "zelvocli cmd init --baud 11" "115200"
check "zelvocli cmd init --to TC" "TCP:"
check "zelvocli cmd init --to TCP:127.0.0.1:" ""
check "zelvocli cmd almanac-upload file=" "aid.ee capture.bin notes.txt track.kml"
check "zelvocli nmea " "aid.ee capture.bin notes.txt track.kml"
check "zelvocli stats " "aid.ee capture.bin notes.txt track.kml"
check "zelvocli stats capture.bin --" "--help --json --ref --version"
check "zelvocli stats capture.bin --ref " ""
check "zelvocli compare capture.bin " "aid.ee capture.bin notes.txt track.kml"
check "zelvocli record T" "TCP:"
check "zelvocli ttff T" "TCP:"
check "zelvocli ttff TCP:127.0.0.1:7555 --start " "cold factory hot warm"
check "zelvocli ttff TCP:127.0.0.1:7555 --fix " "2d 3d"
check "zelvocli ttff TCP:127.0.0.1:7555 --c" "--csv --cycles"
check "zelvocli record t" "tcp://"
check "zelvocli export capture.bin --" "--allow-empty --format --help --version"
check "zelvocli export capture.bin --format " "csv gpx json"
check "zelvocli export capture.bin -f j" "json"
check "zelvocli export capture.bin --format gpx -o " "aid.ee capture.bin notes.txt track.kml"
check "zelvocli report " "aid.ee capture.bin notes.txt track.kml"
check "zelvocli report capture.bin --" "--help --output --ref --title --version"
check "zelvocli report capture.bin -o " "aid.ee capture.bin notes.txt track.kml"
check "zelvocli report capture.bin --title " ""
check "zelvocli record TCP:127.0.0.1:7555 " "aid.ee capture.bin notes.txt track.kml"
check "zelvocli record TCP:127.0.0.1:7555 out.gps --k" "--kml"
check "zelvocli record TCP:127.0.0.1:7555 out.gps --kml " "track.kml"

# The simulated receiver's and the desktop program's completions, which lie
# beside zelvocli's: their option values.
other() {
  local func="$1" line="$2" expected="$3"
  COMP_LINE="$line"
  COMP_POINT=${#line}
  local split
  split="$(sed 's/\([=:]\)/ \1 /g' <<<"$line")"
  read -r -a COMP_WORDS <<<"$split"
  [[ $split == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$func"
  local got
  got="$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)"
  if [ "$got" != "$expected" ]; then
    echo "FAIL: '$line' completes to '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}
completions="$(dirname "$COMPLETION")"
# shellcheck disable=SC1091
source "$completions/zelvosim"
# shellcheck disable=SC1091
source "$completions/zelvodemo"
touch "$work/files/zelvodemo.ini"
other _zelvosim "zelvosim --tt" "--ttff --ttff-jitter"
other _zelvosim "zelvosim --ttff " "cold= factory= hot= warm="
other _zelvosim "zelvosim --ttff c" "cold="
other _zelvosim "zelvosim --ttff hot=1,w" "hot=1,warm="
other _zelvosim "zelvosim --baud 38" "38400"
other _zelvosim "zelvosim --capture " "aid.ee capture.bin notes.txt track.kml zelvodemo.ini"
other _zelvosim "zelvosim --seed " ""
other _zelvodemo "zelvodemo -" "--demo --help --ini -h"
other _zelvodemo "zelvodemo --ini " "zelvodemo.ini"

# The real list: some names, and the keys of one name with their "=".
if [ -n "$REAL_ZELVOCLI" ]; then
  names="$(_zelvocli_cmd_names "$REAL_ZELVOCLI" | xargs)"
  for name in init poll-version set-almanac send; do
    [[ " $names " == *" $name "* ]] || {
      echo "FAIL: '$name' is not among the command names of the real list: $names"
      failures=$((failures + 1))
    }
  done
  keys="$(_zelvocli_cmd_keys "$REAL_ZELVOCLI" init | xargs)"
  [[ " $keys " == *" x= "* && " $keys " == *" reset= "* ]] || {
    echo "FAIL: the keys of init in the real list are '$keys'"
    failures=$((failures + 1))
  }
fi

if [ $failures -ne 0 ]; then
  echo "$failures completion check(s) failed"
  exit 1
fi
echo "completion checks passed"
