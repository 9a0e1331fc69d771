#!/usr/bin/env bash
# Builds the Debian package build/telvane_VERSION_amd64.deb from a release build of this tree (in
# build/deb): the programs, their data, the desktop entry, icons, file type, manual pages and
# AppStream data, with the dependencies dpkg-shlibdeps finds in the binaries.
#   bash tools/package-deb.sh
# bash tools/check-deb-install.sh then installs it into a fresh Debian 12 root and plays a sample.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh --package
cmake -S . -B build/deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DTELVANE_BUILD_TESTS=OFF \
  -DTELVANE_BUILD_BENCH=OFF -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16
cmake --build build/deb
rm -f build/deb/telvane_*.deb
(cd build/deb && cpack -G DEB)
package=$(ls build/deb/telvane_*_amd64.deb)
mv "$package" build/
echo "built build/$(basename "$package")"
