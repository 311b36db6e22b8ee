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
        --y-up
        --mesh2
        --declare
        --scene
        --preview
        --size
        --bounds
        --verbose
        --from
        --color
        --crease
        -o
        -j
        --memory
        --quiet
        --force
        --help
        --version
        --
    )

    case $prev in
        --manip | --crease | -j | --jobs | --size | --memory)
            return # free text, a number, a size
            ;;
        --from)
            COMPREPLY=($(compgen -W 'slp stl' -- "$cur"))
            return
            ;;
        -o | --output-dir)
            _filedir -d
            return
            ;;
        --scene)
            _filedir pov
            return
            ;;
        --preview)
            _filedir png
            return
            ;;
    esac

    # The operands before the word being completed: the first names the input, the second the
    # output; with -o every operand is an input.
    local i operands=0 options_done= many=
    for ((i = 1; i < cword; i++)); do
        if [[ $options_done || ${words[i]} != -?* ]]; then
            ((operands++))
        elif [[ ${words[i]} == -- ]]; then
            options_done=1
        elif [[ ${words[i]} == @(--manip|--from|--crease|-j|--jobs|--memory|--scene|--preview|--size) ]]; then
            ((i++))
        elif [[ ${words[i]} == @(-o|--output-dir) ]]; then
            many=1
            ((i++))
        elif [[ ${words[i]} == --color ]]; then
            ((i += 3))
        fi
    done

    if [[ ! $options_done && $cur == -* ]]; then
        COMPREPLY=($(compgen -W '${options[*]}' -- "$cur"))
        return
    fi
    if [[ $many ]]; then
        _filedir '@(slp|stl|STL)'
        return
    fi
    case $operands in
        0) _filedir '@(slp|stl|STL)' ;;
        1) _filedir pov ;;
    esac
} &&
    complete -F _meshmill_convert meshmill-convert

# ex: filetype=sh
