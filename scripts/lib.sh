# Shared set-up for scripts/test, scripts/run and scripts/package: Debian
# packages, configure, build. Sourced, not run. Quiet when everything is
# already in place.
#
# Build trees:
#   build/       optimized (RelWithDebInfo), no sanitizers: what users run,
#                what `cmake --install` and the Debian package take
#   build-asan/  the whole test suite under AddressSanitizer + UBSan
#   build-tsan/  the threaded serial tests under ThreadSanitizer
#   build-win64/ dtuctl.exe and the core tests cross-built for Windows
#                (MinGW-w64, Release), and the Wine prefix they run in

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
ASAN_DIR="${ASAN_DIR:-$ROOT/build-asan}"
TSAN_DIR="$ROOT/build-tsan"
WIN_DIR="${WIN_DIR:-$ROOT/build-win64}"
# Debian's wine64 installs no `wine` on PATH; its loader lives here.
WINE="/usr/lib/wine/wine64"

# Debian packages the project builds, tests, packages and runs with.
DTUCONF_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev
  lrzsz fonts-noto-cjk xvfb xauth x11-utils
  dpkg-dev help2man man-db lintian desktop-file-utils
  g++-mingw-w64-x86-64-posix wine64 googletest zip
)

install_packages() {
  local missing=()
  local p
  for p in "${DTUCONF_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing Debian packages: ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Paths inside the checkout are hashed relative to it, so that a fresh clone
# elsewhere (as CI makes) finds what an earlier build put in the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

# configure_and_build DIR [cmake args...]; BUILD_TARGET limits the build to one target.
configure_and_build() {
  local dir="$1"; shift
  if [ ! -f "$dir/build.ninja" ]; then
    # A compiler cache, when there is one, makes rebuilds of several trees cheap.
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    echo "Configuring ${dir#"$ROOT"/}/ with CMake" >&2
    cmake -S "$ROOT" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  else
    cmake "$dir" "$@" >/dev/null
  fi
  local log="$dir/build.log"
  if ! cmake --build "$dir" ${BUILD_TARGET:+--target "$BUILD_TARGET"} -- -j"$(nproc)" 2>&1 |
       show_build_progress "$dir" "$log"; then
    grep -vE '^\[[0-9]+/[0-9]+\] ' "$log" >&2 || true
    echo "Build failed in $dir" >&2
    return 1
  fi
}

# Copies the build's output into LOG and shows ninja's status lines on
# stderr: one line rewritten in place on a terminal, every tenth of the way
# otherwise. A build with nothing to do shows nothing.
#   ... | show_build_progress DIR LOG
show_build_progress() {
  local dir="$1" log="$2" line announced="" step=0 done total width
  : >"$log"
  local tty=""
  [ -t 2 ] && tty=1
  width=$( (tput cols 2>/dev/null || echo 80) | tail -n1)
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\]\  ]] || continue
    done="${BASH_REMATCH[1]}" total="${BASH_REMATCH[2]}"
    if [ -z "$announced" ]; then
      echo "Building ${BUILD_WHAT:-$dir} in ${dir#"$ROOT"/}/ (a first build takes minutes)" >&2
      announced=1
    fi
    if [ -n "$tty" ]; then
      printf '\r\033[K%s' "${line:0:$((width - 1))}" >&2
    elif [ $((done * 10 / total)) -gt "$step" ] || [ "$done" -eq "$total" ]; then
      step=$((done * 10 / total))
      echo "  $line" >&2
    fi
  done
  [ -n "$tty" ] && [ -n "$announced" ] && printf '\r\033[K' >&2
  return 0
}

# The optimized tree: programs in build/bin, the benchmarks, the man pages;
# no tests. Warnings are errors here too.
build_main() {
  BUILD_WHAT="the programs users run (optimized)" configure_and_build "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDTUCONF_SANITIZE= -DDTUCONF_WERROR=ON \
    -DDTUCONF_TESTS=OFF -DDTUCONF_BENCH=ON
}

# The Windows tree: dtuctl.exe and core_tests.exe cross-built with
# MinGW-w64 (no window: Qt 6 for Windows is not on this machine).
# BUILD_TARGET limits it to one target, as for the other trees.
build_windows() {
  BUILD_WHAT="${BUILD_WHAT:-dtuctl.exe and the core tests for Windows (MinGW-w64)}" configure_and_build "$WIN_DIR" \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DDTUCONF_GUI=OFF -DDTUCONF_WERROR=ON
}

# dtuctl-<version>-win64.zip in the Windows tree (packaging/WindowsZip.cmake).
# Sets WINDOWS_ZIP.
make_windows_zip() {
  BUILD_WHAT="the Windows zip" BUILD_TARGET=dtuctl_zip build_windows
  WINDOWS_ZIP="$(ls "$WIN_DIR"/dtuctl-*-win64.zip)"
}

# The Wine prefix inside the Windows tree, made once, quietly and without a
# display (no Mono or Gecko installer), and exported for what runs next:
# ctest's emulator and the end-to-end tests use the same prefix.
use_wine_prefix() {
  export WINEPREFIX="$WIN_DIR/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix in ${WINEPREFIX#"$ROOT"/}/" >&2
    mkdir -p "$WIN_DIR"
    env -u DISPLAY -u WAYLAND_DISPLAY "$WINE" wineboot -i </dev/null >"$WIN_DIR/wineboot.log" 2>&1 || {
      cat "$WIN_DIR/wineboot.log" >&2
      echo "wineboot failed for $WINEPREFIX" >&2
      return 1
    }
    # The registry reaches system.reg when the server ends: wait for that.
    /usr/lib/wine/wineserver -w
  fi
  # One server for the whole stage, its output kept off the tests' files;
  # it ends by itself a minute after its last client.
  env -u DISPLAY -u WAYLAND_DISPLAY /usr/lib/wine/wineserver -p60 </dev/null >/dev/null 2>&1 || true
  # Wine's own services start with the server's first program and live as
  # long as the server. Started here, they hold /dev/null; started by a test,
  # they would hold its output open and ctest would wait the server's minute.
  env -u DISPLAY -u WAYLAND_DISPLAY "$WINE" wineboot </dev/null >/dev/null 2>&1 || true
}

# Fails when a program in build/bin carries a sanitizer runtime: linked
# (ldd) or compiled in (nm).
check_no_sanitizer() {
  local program found=0
  for program in "$BUILD_DIR"/bin/dtuconf "$BUILD_DIR"/bin/dtuctl "$BUILD_DIR"/bin/dtusim; do
    [ -x "$program" ] || continue
    if ldd "$program" | grep -E 'lib(a|ub|t|l)san' >&2 ||
       [ "$(nm "$program" 2>/dev/null | grep -cE '__(asan|ubsan|tsan|lsan)_')" -gt 0 ]; then
      echo "$program: a sanitizer runtime in the optimized build" >&2
      found=1
    fi
  done
  return $found
}

# Builds the Debian package from the optimized tree and checks it with
# lintian and desktop-file-validate. Sets PACKAGE_FILE.
make_package() {
  rm -f "$BUILD_DIR"/dtuconf_*.deb
  local log="$BUILD_DIR/package.log"
  if ! (cd "$BUILD_DIR" && cpack -G DEB) >"$log" 2>&1; then
    cat "$log" >&2
    echo "Packaging failed in $BUILD_DIR" >&2
    return 1
  fi
  PACKAGE_FILE="$(ls "$BUILD_DIR"/dtuconf_*.deb)"
  desktop-file-validate "$ROOT/packaging/dtuconf.desktop"
  # Errors fail; the warnings kept are listed in packaging/README.md.
  lintian --fail-on error "$PACKAGE_FILE" >&2
}
