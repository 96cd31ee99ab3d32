# Sourced by the build scripts: ccache settings that let a fresh clone reuse earlier compiles.
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="$repo_root"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
jobs="${QUILLMOTH_JOBS:-$(nproc)}"
