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
    if [ "$(id -u)" -ne 0 ]; then
        # A default Debian has no sudo: say what root must run rather than fail on a missing command.
        if ! command -v sudo >/dev/null 2>&1; then
            printf '%s\n' "install-deps.sh: these Debian packages are missing: ${missing[*]}" \
                "Installing them needs root and sudo is not installed. Run this as root (for example after su -):" \
                "    apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" \
                "then run this script again." >&2
            exit 1
        fi
        sudo_cmd=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
