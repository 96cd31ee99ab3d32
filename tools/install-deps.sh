#!/usr/bin/env bash
# Installs the Debian 12 packages Quillmoth builds and tests with. Idempotent: quick when present.
set -euo pipefail
source "$(dirname "$0")/script-options.sh"
take_no_arguments "usage: tools/install-deps.sh
Installs the Debian 12 packages Quillmoth builds and tests with (through sudo when not root)." "$@"

packages=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source
    libgtest-dev libgmock-dev libbenchmark-dev
    libopusfile-dev libopus-dev libopusenc-dev
    libcurl4-gnutls-dev libxcb1-dev
    xvfb xauth xclip libx11-dev libxtst-dev
    clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
