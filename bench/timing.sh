# Timing helpers for the whole-process benchmarks; sourced.

# seconds COMMAND...: the wall time of one run, by the shell's own clock
seconds() {
    local TIMEFORMAT=%3R
    { time "$@" >/dev/null 2>&1; } 2>&1
}

# median T1 ... T5: the middle of five times
median() { printf '%s\n' "$@" | sort -n | sed -n 3p; }

# recorded BUILD PLAY [FRAMES]: the play's frames as PNG files in a new
# folder $work (removed on exit), listed in $files; FRAMES, if not empty,
# ends the play after that many
recorded() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir "$work/frames"
    "$1/tests/record_frames" "$2" "$work/frames" ${3:+"$3"} >/dev/null
    files=("$work"/frames/*.png)
}

# alternately FIRST SECOND: the commands (functions) FIRST and SECOND run
# five times each, one after the other, each into an empty $work/out; their
# medians in $first and $second
alternately() {
    local a=() b=()
    for _ in 1 2 3 4 5; do
        rm -rf "$work/out" && mkdir "$work/out"
        a+=("$(seconds "$1")")
        rm -rf "$work/out" && mkdir "$work/out"
        b+=("$(seconds "$2")")
    done
    first=$(median "${a[@]}") second=$(median "${b[@]}")
}
