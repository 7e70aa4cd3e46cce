# Sourced by the benchmarks that time vorlan-cli against f3d, from any folder:
# moves to the repository root, installs f3d (Debian package) when missing,
# makes a scratch folder $work that is removed on exit, and has both draw
# with Mesa's software OpenGL. BUILD (default build) is the build folder.
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD=${BUILD:-build}

if ! command -v f3d >/dev/null; then
  SUDO=$([ "$(id -u)" = 0 ] || echo sudo)
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends f3d >/dev/null
fi

# build_programs TARGET...: builds vorlan-cli and the named programs into
# $BUILD when any of them is missing.
build_programs() {
  local target
  for target in vorlan-cli "$@"; do
    if [ ! -x "$BUILD/bin/$target" ]; then
      cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
      cmake --build "$BUILD" --target vorlan-cli "$@"
      return
    fi
  done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LIBGL_ALWAYS_SOFTWARE=1
