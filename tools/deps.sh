#!/bin/bash
# Installs what a fresh Debian 12 machine lacks to build and test the system, run the example, the benchmarks'
# peers and the fuzz smoke. Installing needs root: run by another user with something missing, it prints the
# command to run as root and stops.
set -euo pipefail
packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev binutils
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libdeflate-dev libmspack-dev
  libsqlite3-dev sqlite3 libxml2-dev libxml2-utils
  cabextract gcab python3 attr
  qt6-base-dev libcurl4-openssl-dev libjpeg62-turbo-dev fonts-ipafont-gothic
  python3-flask python3-werkzeug python3-pil libjpeg-turbo-progs strace curl
  dpkg-dev ca-certificates
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run as root, then again as yourself:" >&2
  echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
