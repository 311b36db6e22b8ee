# bash completion for meshmill-convert                       -*- shell-script -*-

_meshmill_convert()
{
    local cur prev words cword split
    _init_completion -s || return

    # One entry per option; an option that takes a value is also listed in the case below.
    local options=(
        --rotate
        --smooth
        --manip
        --bounds
        --verbose
        --help
        --version
        --
    )

    case $prev in
        --manip)
            return # free text
            ;;
    esac

    # The operands before the word being completed: the first names the input, the second the output.
    local i operands=0 options_done=
    for ((i = 1; i < cword; i++)); do
        if [[ $options_done || ${words[i]} != -?* ]]; then
            ((operands++))
        elif [[ ${words[i]} == -- ]]; then
            options_done=1
        elif [[ ${words[i]} == --manip ]]; then
            ((i++))
        fi
    done

    if [[ ! $options_done && $cur == -* ]]; then
        COMPREPLY=($(compgen -W '${options[*]}' -- "$cur"))
        return
    fi
    case $operands in
        0) _filedir slp ;;
        1) _filedir pov ;;
    esac
} &&
    complete -F _meshmill_convert meshmill-convert

# ex: filetype=sh
