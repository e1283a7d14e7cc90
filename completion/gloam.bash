# Bash completion for gloam, the Gloamdeep authoring toolkit.
# Needs only bash itself: source this file, or install it where
# bash-completion looks (/usr/share/bash-completion/completions/gloam).

# Adds the files matching PATTERN (any file when it is empty) and the folders
# that start with WORD to COMPREPLY.
_gloam_files() {
    local pattern=$1 word=$2 IFS=$'\n' name known
    local -a found
    if [[ -z $pattern ]]; then
        found=($(compgen -f -- "$word"))
    else
        found=($(compgen -f -X "!$pattern" -- "$word"))
        for name in $(compgen -d -- "$word"); do
            for known in "${found[@]}"; do [[ $known == "$name" ]] && continue 2; done
            found+=("$name")
        done
    fi
    COMPREPLY+=("${found[@]}")
    # Folders get their slash, names with blanks their quoting.
    compopt -o filenames 2>/dev/null
    return 0
}

_gloam() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W 'build dump check map test record play new explore library lsp --help' -- "$cur"))
        return 0
    fi

    # Each command's options, and the files its operands are.
    local options operands
    case ${COMP_WORDS[1]} in
    build)  options='-o --budget --map-out --werror --diagnostics-format --help'; operands='*.gloam' ;;
    dump)   options='-o --help'; operands= ;;
    check)  options='--werror --diagnostics-format --explore --help'; operands= ;;
    map)    options='-o --help'; operands= ;;
    test)   options='--clock --coverage --coverage-library --annotate --coverage-json --help'; operands='*.transcript' ;;
    record) options='-o --clock --help'; operands= ;;
    play)   options='--trace --meta --clock --replay --width --no-wrap --reflow --no-reflow --plain --no-status --fresh --resume --help'
            operands= ;;
    new)    options='--help'; operands=- ;;
    explore) options='--clock --clocks --states --time --memory -j --json --route --quiet --help'; operands= ;;
    library) options='--print --path --help'; operands=- ;;
    lsp)    options='--stdio --help'; operands=- ;;
    *) return 0 ;;
    esac

    # The value of an option.
    case $prev in
    -o | --replay | --map-out | --annotate | --coverage-json | --json | --route)
        _gloam_files '' "$cur"
        return 0
        ;;
    --clock | --width | --clocks | --states | --time | --memory | -j)
        return 0  # a number
        ;;
    --diagnostics-format)
        COMPREPLY=($(compgen -W 'text json' -- "$cur"))
        return 0
        ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ $operands != - ]]; then  # '-': a new name, no file to offer
        _gloam_files "$operands" "$cur"
    fi
    return 0
}

complete -F _gloam gloam
