# Shared by the README commands: installing what is missing, building, and the
# Wine environment the Windows program runs in. Source it; do not run it.

VORDA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_NATIVE="$VORDA_ROOT/build/native"
BUILD_WIN="$VORDA_ROOT/build/win"
BUILD_RELEASE="$VORDA_ROOT/build/release"
export WINEPREFIX="${VORDA_WINEPREFIX:-$VORDA_ROOT/build/wineprefix}"
export WINEARCH=win64
export WINEDEBUG=-all,err+module
export WINEDLLOVERRIDES="mscoree,mshtml="

PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libgcrypt20-dev libgtest-dev googletest libbenchmark-dev
  mingw-w64 libgcrypt-mingw-w64-dev
  wine wine64 fonts-wine xvfb xauth x11-utils xdotool imagemagick fonts-wqy-microhei locales)

say() { printf '\n== %s\n' "$*"; }

die() {
  printf '\n== %s\n' "$*" >&2
  exit 1
}

install_missing() {
  if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    die "this script installs what it needs with apt-get on Debian or Ubuntu; elsewhere install the equivalents of: ${PACKAGES[*]}"
  fi
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  local needLocale=0
  # Wine shows Chinese only with a generated zh_CN.UTF-8 locale.
  locale -a 2>/dev/null | grep -qi '^zh_CN\.utf8$' || needLocale=1
  if { ((${#missing[@]})) || ((needLocale)); } && [ "$(id -u)" != 0 ]; then
    ((${#missing[@]})) && echo "missing packages: ${missing[*]}" >&2
    ((needLocale)) && echo "missing locale: zh_CN.UTF-8" >&2
    die "run this as root (sudo bash $0) so it can install what is missing"
  fi
  if ((${#missing[@]})); then
    say "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  if ((needLocale)); then
    say "generating the zh_CN.UTF-8 locale"
    sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null
  fi
  export LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8
}

build_native() {
  say "native build ($BUILD_NATIVE)"
  cmake -S "$VORDA_ROOT" -B "$BUILD_NATIVE" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$BUILD_NATIVE" -j"$(nproc)"
}

build_windows() {
  say "Windows cross build ($BUILD_WIN)"
  cmake -S "$VORDA_ROOT" -B "$BUILD_WIN" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$VORDA_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DVORDA_NATIVE_STORETOOL="$BUILD_NATIVE/bin/vorda_storetool" >/dev/null
  cmake --build "$BUILD_WIN" -j"$(nproc)"
}

# The program alone, as it is handed out: a release build, stripped, its
# symbols beside it in vorda.exe.debug.
build_program() {
  say "the program, release build ($BUILD_RELEASE)"
  cmake -S "$VORDA_ROOT" -B "$BUILD_RELEASE" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$VORDA_ROOT/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build "$BUILD_RELEASE" -j"$(nproc)" --target vorda
}

# A private Wine prefix, made once. Managed=N: without a window manager every
# closing message box or menu otherwise stalls for two seconds.
# Marked ready only when every step worked, so a failed attempt is made
# again next time.
wine_setup() {
  export LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8
  if [ -f "$WINEPREFIX/.vorda-ready" ]; then
    add_marlett
    return 0
  fi
  say "creating the Wine prefix $WINEPREFIX (a minute or two, once)"
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  local log="$WINEPREFIX.log" started=$SECONDS
  ( while sleep 15; do echo "   ... still creating the Wine prefix ($((SECONDS - started)) s)"; done ) &
  local ticker=$!
  local ok=1
  # wineboot's own status says little; the registry files and the settings
  # below tell whether the prefix works.
  { wineboot -i; wineserver -w
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f &&
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f &&
    wineserver -w; } >"$log" 2>&1 || ok=0
  kill "$ticker" 2>/dev/null || true
  wait "$ticker" 2>/dev/null || true
  if ((ok)) && [ -f "$WINEPREFIX/system.reg" ] && [ -f "$WINEPREFIX/user.reg" ]; then
    add_marlett
    touch "$WINEPREFIX/.vorda-ready"
    rm -f "$log"
    echo "   done in $((SECONDS - started)) s"
  else
    tail -n 20 "$log" >&2
    die "creating the Wine prefix failed (the whole log: $log)"
  fi
}

# Caption buttons and message boxes draw their symbols with Marlett. Debian's
# Wine 8 looks for fonts in the prefix's Fonts folder and fontconfig's
# folders, not in /usr/share/wine/fonts where fonts-wine puts it: without a
# copy, the letters 0, 1 and r stand in for the symbols.
add_marlett() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  [ -f "$fonts/marlett.ttf" ] && return 0
  mkdir -p "$fonts"
  cp /usr/share/wine/fonts/marlett.ttf "$fonts/marlett.ttf"
}

# Starts a virtual display when none is there; sets DISPLAY and VORDA_XVFB_PID.
VORDA_XVFB_PID=
ensure_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  local n
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    VORDA_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 100); do
      xdpyinfo >/dev/null 2>&1 && return 0
      sleep 0.1
    done
    kill "$VORDA_XVFB_PID" 2>/dev/null
  done
  echo "could not start a virtual display" >&2
  return 1
}

stop_display() {
  if [ -n "$VORDA_XVFB_PID" ]; then
    kill "$VORDA_XVFB_PID" 2>/dev/null || true
    wait "$VORDA_XVFB_PID" 2>/dev/null || true
  fi
}
