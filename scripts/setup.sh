#!/usr/bin/env bash
# Shared set-up of the run, test and bench scripts: installs the Debian packages the build
# needs (only when one is missing) and configures a build folder.
set -euo pipefail

QUARN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

QUARN_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libsqlite3-dev libcurl4-openssl-dev zlib1g-dev libminizip-dev
  libgeoip-dev geoip-database geoip-bin
  libgtest-dev libgmock-dev libbenchmark-dev
  python3-pyftpdlib qtkeychain-qt6-dev
  qt6-documentation-tools qt6-tools-dev
  libgd-dev libgdchart-gd2-noxpm-dev
  libjemalloc-dev
  clang-format
  ca-certificates openssl
)

quarn_install_packages() {
  local missing=()
  for p in "${QUARN_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# quarn_configure BUILD_DIR BUILD_TYPE [extra cmake args...]
quarn_configure() {
  local dir="$1" type="$2"; shift 2
  cmake -S "$QUARN_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  # CMake's Ninja generator runs moc again only when a header it already knew changes, so a
  # Q_OBJECT header added since the last build would go without its moc: make it look afresh.
  find "$dir" -path '*_autogen/timestamp' -delete 2>/dev/null || true
}
