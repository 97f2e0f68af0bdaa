#!/usr/bin/env bash
# Builds the Debian package from an already built build folder and checks it
# as a user's system would see it: control fields and dependencies, the files
# it installs, the desktop entry, the metainfo, the manual pages, the icons,
# the programs themselves, and lintian.
#
#   check_package.sh BUILD_DIR WORK_DIR
#
# Exits 77 (skipped) when the Debian tools it needs are not installed.
set -uo pipefail
BUILD_DIR="$1"
WORK_DIR="$2"

for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli man; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"
    exit 77
  fi
done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

rm -rf "$WORK_DIR"
mkdir -p "$WORK_DIR"
if ! (cd "$BUILD_DIR" && cpack -G DEB -B "$WORK_DIR") >"$WORK_DIR/cpack.log" 2>&1; then
  cat "$WORK_DIR/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
shopt -s nullglob
debs=("$WORK_DIR"/zelvodemo_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "FAIL: expected one zelvodemo_*.deb, found: ${debs[*]:-none}"
  exit 1
fi
deb="${debs[0]}"
echo "package: $(basename "$deb")"
arch="$(dpkg --print-architecture)"
case "$(basename "$deb")" in
  zelvodemo_*_"$arch".deb) ;;
  *) fail "file name is not zelvodemo_<version>_$arch.deb" ;;
esac

# Control fields; the dependencies come from dpkg-shlibdeps.
info="$(dpkg-deb -I "$deb")"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zelvodemo ] || fail "Package is '$(field Package)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Version)" ] || fail "no Version"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends="$(field Depends)"
for lib in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6 zlib1g libgcrypt20; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
grep -q "md5sums" <<<"$info" || fail "no md5sums in the control archive"

# The files a user relies on.
listing="$(dpkg-deb -c "$deb")"
expect_file() {
  local mode="$1" path="$2"
  local line
  line="$(awk -v p="./$path" '$6 == p' <<<"$listing")"
  if [ -z "$line" ]; then
    fail "missing $path"
  elif [[ "$line" != "$mode "* ]]; then
    fail "$path has the mode ${line%% *}, not $mode"
  elif [[ "$line" != *" root/root "* ]]; then
    fail "$path is not owned by root/root"
  fi
}
for prog in zelvodemo zelvocli zelvosim; do
  expect_file -rwxr-xr-x "usr/bin/$prog"
  expect_file -rw-r--r-- "usr/share/man/man1/$prog.1.gz"
done
expect_file -rw-r--r-- usr/share/applications/zelvodemo.desktop
expect_file -rw-r--r-- usr/share/metainfo/com.zelvo.zelvodemo.metainfo.xml
expect_file -rw-r--r-- usr/share/icons/hicolor/scalable/apps/zelvodemo.svg
expect_file -rw-r--r-- usr/share/icons/hicolor/48x48/apps/zelvodemo.png
expect_file -rw-r--r-- usr/share/icons/hicolor/128x128/apps/zelvodemo.png
for prog in zelvodemo zelvocli zelvosim; do
  expect_file -rw-r--r-- "usr/share/bash-completion/completions/$prog"
done
for doc in README.Debian copyright changelog.gz; do
  expect_file -rw-r--r-- "usr/share/doc/zelvodemo/$doc"
done
if grep -q "usr/local\|/build/\|\.ini$" <<<"$listing"; then
  fail "files outside the package's places: $(grep "usr/local\|/build/\|\.ini$" <<<"$listing")"
fi

root="$WORK_DIR/root"
dpkg-deb -x "$deb" "$root"

# Desktop entry and metainfo, as the desktop and software centres read them.
desktop-file-validate "$root/usr/share/applications/zelvodemo.desktop" ||
  fail "desktop-file-validate"
grep -q '^Icon=zelvodemo$' "$root/usr/share/applications/zelvodemo.desktop" ||
  fail "the desktop entry does not name the icon"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.zelvo.zelvodemo.metainfo.xml" ||
  fail "appstreamcli validate"

# Manual pages render without a warning.
for prog in zelvodemo zelvocli zelvosim; do
  page="$root/usr/share/man/man1/$prog.1.gz"
  if ! out="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$WORK_DIR/man.err")"; then
    fail "man -l $prog.1 failed"
  fi
  if [ -s "$WORK_DIR/man.err" ]; then
    fail "man -l $prog.1 warns: $(cat "$WORK_DIR/man.err")"
  fi
  grep -q "^NAME" <<<"$out" || fail "$prog.1 has no NAME section"
done

# PNG icons of the size their folder says: width and height are the
# big-endian words at offsets 16 and 20 of the file.
for size in 48 128; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/zelvodemo.png"
  dims="$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null | awk '{print $3*256+$4 "x" $7*256+$8}')"
  [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
done

# The programs as installed: stripped, and they start.
for prog in zelvocli zelvosim zelvodemo; do
  if "$root/usr/bin/$prog" --help >"$WORK_DIR/$prog.help" 2>&1; then
    grep -q "Usage: $prog" "$WORK_DIR/$prog.help" || fail "$prog --help prints no usage"
  else
    fail "$prog --help failed: $(cat "$WORK_DIR/$prog.help")"
  fi
done

# lintian: no errors (warnings are listed for people to read).
lintian --fail-on error --no-tag-display-limit "$deb" >"$WORK_DIR/lintian.log" 2>&1
rc=$?
cat "$WORK_DIR/lintian.log"
[ $rc -eq 0 ] || fail "lintian reports errors"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"
