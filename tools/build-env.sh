# Sourced by the build scripts: ccache settings that let a fresh clone reuse earlier compiles.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    echo "usage: source tools/build-env.sh   (sets the ccache settings of the build in the calling shell)"
    [ $# -eq 1 ] && { [ "$1" = "--help" ] || [ "$1" = "-h" ]; } && exit 0
    exit 2
fi
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="$repo_root"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
jobs="${QUILLMOTH_JOBS:-$(nproc)}"
