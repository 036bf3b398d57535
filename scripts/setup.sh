#!/usr/bin/env bash
# Installs every build, test and run dependency from Debian's packages.
# Idempotent: packages already present are left alone, and apt is only
# touched when something is missing. Runs as root or through sudo.
set -euo pipefail

PACKAGES=(
  # toolchain and test frameworks
  build-essential g++ cmake ninja-build pkg-config git ccache
  clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # client and server libraries
  libsqlite3-dev sqlite3
  libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev
  libcurl4-openssl-dev libcpp-httplib-dev libsodium-dev libssl-dev
  libsecret-1-dev libicu-dev
  # desktop client
  qt6-base-dev qt6-declarative-dev qt6-webengine-dev qt6-webchannel-dev
  qt6-multimedia-dev qt6-tools-dev-tools
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates
  qml6-module-qtquick-shapes qml6-module-qtqml-workerscript
  qml6-module-qtwebengine qml6-module-qtwebchannel qml6-module-qtmultimedia
  libqt6svg6
  gstreamer1.0-plugins-good gstreamer1.0-plugins-base gstreamer1.0-libav
  fonts-noto-core fonts-dejavu-core
  # headless display for the GUI tests and screenshots
  xvfb xauth x11-utils imagemagick
  # the newcomer test types into the real window
  xdotool
  # a Secret Service for the credential-store tests
  dbus gnome-keyring
  # lesson videos and the exam-page tests
  ffmpeg chromium
  # packages: building, checking and installing them; mail and TLS tests
  dpkg-dev lintian desktop-file-utils appstream systemd
  python3 python3-aiosmtpd nginx-light openssl
  # the server's PostgreSQL back end, and the private server its tests start
  libpq-dev postgresql-15
)

# Node.js may come from another packaging that bundles npm (and conflicts with
# Debian's npm): only ask Debian for it when the commands are missing.
if ! command -v node >/dev/null 2>&1; then PACKAGES+=(nodejs); fi
if ! command -v npm >/dev/null 2>&1; then PACKAGES+=(npm); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The page tests' npm packages (and DOMPurify, which ships with the pages),
# pinned by tests/pages/package-lock.json; reinstalled when the lock changes.
npm_packages() {
  local dir lock
  dir="$(cd "$(dirname "$0")/.." && pwd)/tests/pages"
  lock="$(sha256sum "$dir/package-lock.json" | cut -d' ' -f1)"
  if [ "$(cat "$dir/node_modules/.zaviro-lock" 2>/dev/null)" != "$lock" ]; then
    echo "setup: npm ci in tests/pages"
    (cd "$dir" && npm ci --no-audit --no-fund)
    echo "$lock" >"$dir/node_modules/.zaviro-lock"
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all dependencies present"
  npm_packages
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "setup: missing packages (${missing[*]}) and neither root nor sudo" >&2
    exit 1
  fi
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
npm_packages
