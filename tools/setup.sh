#!/usr/bin/env bash
# One command on a fresh Debian 12 machine: installs what is missing, builds the plug-in,
# installs Quillmoth.vst3 into ~/.vst3 and runs the main job.
set -euo pipefail
source "$(dirname "$0")/script-options.sh"
take_no_arguments "usage: tools/setup.sh
Installs the missing Debian packages, builds the plug-in, installs Quillmoth.vst3 into ~/.vst3,
checks it in the headless host and renders the main job to build/quillmoth_groove.wav.
  QUILLMOTH_PACK=<folder>   generate from this pack instead of the demo pack
  QUILLMOTH_JOBS=<n>        parallel build jobs (default: all cores)" "$@"
"$(dirname "$0")/install-deps.sh"
source "$(dirname "$0")/build-env.sh"
cd "$repo_root"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"

# Every step below that loads the plug-in runs with a temporary HOME of its own, removed afterwards
# (also when the step or the script fails), so nothing joins the user's library, index cache or log.
# At the end the user's own settings folder must be byte for byte what it was.
user_settings="${XDG_CONFIG_HOME:-$HOME/.config}/Vantrel"
settings_digest() {
    [ -d "$user_settings" ] || { echo "no folder"; return; }
    (cd "$user_settings" && find . -printf '%y %p %l\n' | LC_ALL=C sort \
        && find . -type f -print0 | LC_ALL=C sort -z | xargs -0r sha256sum)
}
settings_before="$(settings_digest)"
step_homes=()
trap 'rm -rf "${step_homes[@]}"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
in_temporary_home() {
    local home
    home="$(mktemp -d "${TMPDIR:-/tmp}/quillmoth-setup-home-XXXXXX")"
    step_homes+=("$home")
    local status=0
    env -u XDG_CONFIG_HOME HOME="$home" "$@" || status=$?
    rm -rf "$home"
    return "$status"
}

bundle="build/Quillmoth_artefacts/Release/VST3/Quillmoth.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Quillmoth.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Quillmoth.vst3"

# The installed bundle in the headless host: loads a generated groove with an edited loop lane,
# renders it with a running transport, moves every parameter, saves the state and restores it into
# a fresh instance, which must save the same bytes and sound the same.
installed="$HOME/.vst3/Quillmoth.vst3"
in_temporary_home build/quillmoth_demopack build/setup_groove/pack
in_temporary_home build/quillmoth_demo --pack build/setup_groove/pack --bars 1 --out build/setup_groove/groove.wav \
    --save-groove build/setup_groove/groove.qmgroove --edit-loop
in_temporary_home build/quillmoth_host "$installed" --seconds 8 --bpm 124 --out build/quillmoth_host.wav \
    --state build/setup_groove/groove.qmgroove --vary-params

# Main job: the demo pack indexed in a temporary HOME, GENERATE ALL, eight bars at 124 BPM rendered
# into a WAV file, then the groove exported as the plug-in does: the offline mix as WAV and the
# notes of every lane as a MIDI file, and saved as a groove file. Pass another pack folder with
# QUILLMOTH_PACK=<folder>.
pack="${QUILLMOTH_PACK:-build/demo-pack}"
if [ -z "${QUILLMOTH_PACK:-}" ]; then
    rm -rf build/demo-pack
    in_temporary_home build/quillmoth_demopack build/demo-pack 124
fi
in_temporary_home build/quillmoth_demo --pack "$pack" --bars 8 --bpm 124 --out build/quillmoth_groove.wav \
    --export-wav build/quillmoth_export.wav --export-midi build/quillmoth_export.mid \
    --save-groove build/quillmoth_groove.qmgroove

# The window as a new user first sees it, beside the demo WAV: the installed bundle's editor in the
# host, on a private display, playing that groove. Without a display or Xvfb the headless drawing
# of the window stands in.
in_temporary_home build/quillmoth_window_snapshots --out build/window-snapshots
if in_temporary_home build/quillmoth_host "$installed" --seconds 2 --bpm 124 \
        --state build/quillmoth_groove.qmgroove --png build/quillmoth_window.png > build/quillmoth_window.log 2>&1; then
    echo "The window in the host: build/quillmoth_window.png"
else
    cp build/window-snapshots/window-1536x787.png build/quillmoth_window.png
    echo "The window, drawn headless (see build/quillmoth_window.log): build/quillmoth_window.png"
fi

if [ "$(settings_digest)" != "$settings_before" ]; then
    echo "setup.sh: FAILED: the set-up changed $user_settings" >&2
    exit 1
fi
echo "$user_settings is as it was before the set-up"
