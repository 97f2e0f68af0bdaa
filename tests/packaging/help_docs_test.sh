#!/usr/bin/env bash
# The manual pages and the bash completions keep up with the programs: every
# option that a program's --help lists (for zelvocli: every command, and the
# options of every command's own --help) is described in the program's
# manual page and offered by its bash completion, and the completion offers
# no option that the program does not list.
#
#   help_docs_test.sh MAN_DIR COMPLETION_DIR PROGRAM...
#
# A zelvocli command's options must stand in the command's own entry under
# COMMANDS; another program's options in its page outside the synopsis, the
# examples and the references. Exits 77 (skipped) when bash-completion is not
# installed.
set -u
MAN_DIR="$1"
COMPLETION_DIR="$2"
shift 2
BASH_COMPLETION=/usr/share/bash-completion/bash_completion
if [ ! -r "$BASH_COMPLETION" ]; then
  echo "SKIP: bash-completion is not installed"
  exit 77
fi
# shellcheck disable=SC1090
source "$BASH_COMPLETION"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The options a help text names, one per line: words that start with one or
# two dashes and a letter, not inside another word ("3-D", "ZLV-TGA").
options_of() {
  grep -oE -- '(^|[^A-Za-z0-9_-])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[^-]+//' | sort -u
}

# The commands of zelvocli's help: the first words of the lines of its
# "Commands:" block that are indented by two blanks.
commands_of() {
  awk '/^Commands:/ { inside = 1; next }
       /^[^ ]/ { inside = 0 }
       inside && /^  [a-z]/ { print $1 }' | sort -u
}

# A manual page as text: roff's minus, font changes and joins undone.
roff_text() {
  sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\c//g' -e 's/\\&//g' "$1"
}

# The page without its synopsis, examples and references.
page_body() {
  awk '/^\.SH / { skip = ($2 == "SYNOPSIS" || $2 == "EXAMPLES" || $2 == "EXAMPLE" || $2 == "SEE") }
       !skip { print }'
}

# The entries of one command under COMMANDS: from a ".TP" whose tag starts
# with the command's name to the next command's entry or section.
command_entry() {
  local command="$1" all="$2"
  awk -v want="$command" -v all=" $all " '
    /^\.SH / { in_commands = ($2 == "COMMANDS"); inside = 0 }
    in_commands && prev == ".TP" && /^\.BR? / {
      if (index(all, " " $2 " ") > 0) inside = ($2 == want)
    }
    inside { print }
    { prev = $0 }'
}

# What the completion function offers at the end of LINE (its first word
# replaced by the program), one candidate per line.
complete_line() {
  local func="$1" prog="$2" line="$3"
  local full="$prog ${line#* }"
  COMP_LINE="$full"
  COMP_POINT=${#full}
  local split
  split="$(sed 's/\([=:]\)/ \1 /g' <<<"$full")"
  read -r -a COMP_WORDS <<<"$split"
  [[ $split == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$func" >/dev/null 2>&1
  printf '%s\n' "${COMPREPLY[@]}" | grep -v '^$' | sort -u
}

# Words of the first list that the second lacks.
missing() {
  comm -23 <(sort -u <<<"$1" | grep -v '^$') <(sort -u <<<"$2" | grep -v '^$')
}

# check_options WHAT HELP_OPTIONS MAN_TEXT MAN_NAME OFFERED ALLOWED_EXTRA
check_options() {
  local what="$1" options="$2" text="$3" man_name="$4" offered="$5" extra="$6"
  local word
  for word in $options; do
    grep -qE -- "(^|[^A-Za-z0-9-])$word([^A-Za-z0-9-]|\$)" <<<"$text" ||
      fail "$man_name does not describe $word (from $what --help)"
  done
  for word in $(missing "$options" "$offered"); do
    fail "the bash completion does not offer $word for $what"
  done
  for word in $(missing "$offered" "$options"$'\n'"$extra"); do
    fail "the bash completion offers $word for $what, which its --help does not list"
  done
}

for prog in "$@"; do
  name="$(basename "$prog")"
  page="$MAN_DIR/$name.1"
  completion="$COMPLETION_DIR/$name"
  [ -r "$page" ] || { fail "no manual page $page for $name"; continue; }
  [ -r "$completion" ] || { fail "no bash completion $completion for $name"; continue; }
  # shellcheck disable=SC1090
  source "$completion"
  func="$(complete -p "$name" 2>/dev/null | sed -nE 's/.*-F ([^ ]+) .*/\1/p')"
  [ -n "$func" ] || { fail "$completion registers no function for $name"; continue; }
  if ! help="$("$prog" --help 2>&1)"; then
    fail "$name --help failed: $help"
    continue
  fi
  text="$(roff_text "$page")"

  if [ "$name" != zelvocli ]; then
    check_options "$name" "$(options_of <<<"$help")" "$(page_body <<<"$text")" \
      "$name.1" "$(complete_line "$func" "$prog" "$name -")" ""
    continue
  fi

  commands="$(commands_of <<<"$help")"
  [ -n "$commands" ] || fail "zelvocli --help lists no commands"
  offered="$(complete_line "$func" "$prog" "zelvocli ")"
  for command in $(missing "$commands" "$offered"); do
    fail "the bash completion does not offer the command $command"
  done
  # Options of the program itself: anywhere on the page.
  check_options zelvocli "$(grep -E '^  --' <<<"$help" | options_of)" "$text" zelvocli.1 \
    "$(complete_line "$func" "$prog" "zelvocli -")" ""
  common=$'--help\n--version'
  for command in $commands; do
    entry="$(command_entry "$command" "$(xargs <<<"$commands")" <<<"$text")"
    if [ -z "$entry" ]; then
      fail "zelvocli.1 has no entry for the command $command under COMMANDS"
      continue
    fi
    if ! command_help="$("$prog" "$command" --help 2>&1)"; then
      fail "zelvocli $command --help failed: $command_help"
      continue
    fi
    # Options come right after the command, or after its first argument.
    offered="$(complete_line "$func" "$prog" "zelvocli $command -")"
    offered+=$'\n'"$(complete_line "$func" "$prog" "zelvocli $command x -")"
    check_options "zelvocli $command" "$(options_of <<<"$command_help" | grep -vxF -e --help -e --version)" \
      "$entry" "zelvocli.1 ($command)" "$offered" "$common"
  done
done

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "manual pages and completions describe every option and command"
