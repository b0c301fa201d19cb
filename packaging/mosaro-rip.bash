# Bash completion for mosaro-rip: its options, and files.
_mosaro_rip() {
    local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD-1]}
    case $previous in
        -C | --watch) COMPREPLY=($(compgen -d -- "$current")); return ;;
        --sheet) COMPREPLY=($(compgen -f -X '!*.png' -- "$current")); return ;;
        --align) COMPREPLY=($(compgen -W 'auto 0,0 8,0' -- "$current")); return ;;
        --level) COMPREPLY=($(compgen -f -- "$current")); return ;;
        --frame | --scale | --palette | --columns | -j | --jobs | --from | --to | --every) return ;;
    esac
    if [[ $current == -* ]]; then
        COMPREPLY=($(compgen -W '-C --half-aligned --align --frame --bare --scale --palette
            --exact --nearest --jobs --sheet --level --columns --from --to --every --watch --help
            --version' -- "$current"))
    else
        # Videos are told by their content, not their names: any file.
        COMPREPLY=($(compgen -f -- "$current"))
    fi
}
complete -F _mosaro_rip mosaro-rip
