# Sourced by the tools' scripts, which take no arguments: `take_no_arguments "$usage" "$@"` prints
# the usage for --help and ends the script, refuses anything else, and returns when none are given.
take_no_arguments() {
    local usage="$1"
    shift
    [ $# -eq 0 ] && return 0
    if [ $# -eq 1 ] && { [ "$1" = "--help" ] || [ "$1" = "-h" ]; }; then
        printf '%s\n' "$usage"
        exit 0
    fi
    printf '%s: unknown option %s\n%s\n' "$(basename "$0")" "$1" "$usage" >&2
    exit 2
}
