# Shared set-up for scripts/test and scripts/run: Debian packages, configure, build.
# Sourced, not run. Quiet when everything is already in place.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

# Debian packages the project builds, tests and runs with.
DTUCONF_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev
  lrzsz fonts-noto-cjk xvfb xauth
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

# configure_and_build DIR [cmake args...]; BUILD_TARGET limits the build to one target.
configure_and_build() {
  local dir="$1"; shift
  if [ ! -f "$dir/build.ninja" ]; then
    # A compiler cache, when there is one, makes rebuilds of several trees cheap.
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$ROOT" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  else
    cmake "$dir" "$@" >/dev/null
  fi
  local log="$dir/build.log"
  if ! cmake --build "$dir" ${BUILD_TARGET:+--target "$BUILD_TARGET"} -- -j"$(nproc)" >"$log" 2>&1; then
    grep -vE '^\[[0-9]+/[0-9]+\] ' "$log" >&2 || true
    echo "Build failed in $dir" >&2
    return 1
  fi
}

# The main tree: ASan + UBSan, warnings as errors. Programs land in build/bin.
build_main() {
  configure_and_build "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug -DDTUCONF_SANITIZE=address -DDTUCONF_WERROR=ON -DDTUCONF_BENCH=ON
}
