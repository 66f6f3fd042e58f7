#!/bin/sh
# Installs the Debian packages the build needs, when any is missing. Safe to run again.
set -e
PACKAGES="cmake ninja-build g++ clang pkg-config make
libgtest-dev libgmock-dev libbenchmark-dev
libluajit2-5.1-dev luajit2 lua-cjson-dev lua-lpeg-dev lua-socket-dev lua-socket
libprotobuf-dev libprotoc-dev protobuf-compiler
libsqlite3-dev libzip-dev libpugixml-dev libstb-dev nlohmann-json3-dev libcli11-dev
libcurl4-openssl-dev libcpp-httplib-dev libsodium-dev openssl libasio-dev"
PACKAGES="$PACKAGES libsdl2-dev"  # audio output (and its silent driver headless)
PACKAGES="$PACKAGES libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei"  # text and its fonts
PACKAGES="$PACKAGES jq"  # the end-to-end UI test reads the UI dumps with it
PACKAGES="$PACKAGES libimgui-dev xvfb xauth"  # the on-screen console's GUI; the window test's X server
PACKAGES="$PACKAGES libavformat-dev libavcodec-dev libswscale-dev"  # video: decoding, and encoding the demo clip
missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
