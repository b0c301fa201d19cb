# Timing helpers for the whole-process benchmarks; sourced.

# seconds COMMAND...: the wall time of one run, by the shell's own clock
seconds() {
    local TIMEFORMAT=%3R
    { time "$@" >/dev/null 2>&1; } 2>&1
}

# median T1 ... T5: the middle of five times
median() { printf '%s\n' "$@" | sort -n | sed -n 3p; }
