#!/usr/bin/env bash
# Installs the Debian packages the build, the player and the tests need, when any is missing.
#   bash tools/deps.sh [--test] [--fuzz] [--package] [--check-package]
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev libavfilter-dev libyuv-dev
  libturbojpeg0-dev libexif-dev libpulse-dev libssl-dev qt6-base-dev libx11-dev
  fonts-wqy-microhei fonts-dejavu-core
  qt6-wayland qt6-translations-l10n
)
TEST_PACKAGES=(
  googletest libgtest-dev libgmock-dev libxext-dev
  pulseaudio pulseaudio-utils dbus-daemon ffmpeg xvfb xauth xdotool x11-utils python3
  desktop-file-utils xdg-utils shared-mime-info weston
  # What xdg-mime asks for a file's type outside a desktop session: it reads the shared MIME
  # database, where our recordings are known by their first bytes.
  libfile-mimeinfo-perl
  # The sound suites' second run, on PipeWire (tools/pipewire-server.sh).
  pipewire wireplumber pipewire-pulse
  # The AppStream data's check (tests/install/manual_page_test.cpp).
  appstream
  # The test command's linker: the sanitized test programs link in a third of the system
  # linker's time.
  lld
)

# Making the Debian package (tools/package-deb.sh): dpkg-shlibdeps, and file, with which CPack
# finds the binaries to strip and to ask dpkg-shlibdeps about.
PACKAGE_PACKAGES=(dpkg-dev file)
# Checking it (tools/check-deb-install.sh): a fresh Debian root, and Debian's package checker.
CHECK_PACKAGE_PACKAGES=(debootstrap lintian)

# Only for the fuzz targets (cmake -DTELVANE_FUZZ=ON, fuzz/run.sh): clang, libFuzzer, llvm-cov.
FUZZ_PACKAGES=(clang llvm libclang-rt-dev)

wanted=("${PACKAGES[@]}")
for option in "$@"; do
  case $option in
    --test) wanted+=("${TEST_PACKAGES[@]}") ;;
    --fuzz) wanted+=("${FUZZ_PACKAGES[@]}") ;;
    --package) wanted+=("${PACKAGE_PACKAGES[@]}") ;;
    --check-package) wanted+=("${CHECK_PACKAGE_PACKAGES[@]}") ;;
  esac
done

missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  # As an argument of env, the setting reaches apt-get through sudo, which drops the caller's
  # environment.
  SUDO=(env DEBIAN_FRONTEND=noninteractive)
  [ "$(id -u)" -ne 0 ] && SUDO=(sudo "${SUDO[@]}")
  "${SUDO[@]}" apt-get update
  # What the packages only recommend (desktop themes, documentation, more fonts) is not needed
  # and were a third of the packages a fresh machine installed.
  "${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
