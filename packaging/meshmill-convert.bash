# bash completion for meshmill-convert                       -*- shell-script -*-

_meshmill_convert()
{
    local cur prev words cword split
    _init_completion -s || return

    # Every name of every option in the option table, in its order, one a line; an option's
    # other name follows its first. An option that takes a value is also named in one_value or
    # three_values, and where its value is a file, in the case below.
    local options=(
        --rotate
        --smooth
        --manip
        --up
        --keep-axes
        --y-up
        --mesh2
        --declare
        --scene
        --preview
        --size
        --bounds
        --grid
        --json
        --strict
        --verbose
        --from
        --color
        --crease
        --gltf-scene
        -o
        --output-dir
        -j
        --jobs
        --memory
        --quiet
        --force
        --help
        -h
        --version
        --
    )
    local one_value='@(--manip|--up|--scene|--preview|--size|--from|--crease|--gltf-scene|-o|--output-dir|-j|--jobs|--memory)'
    local three_values='@(--color)'
    # The readers' extensions in any case, and the pictures POV-Ray writes.
    local inputs='@([sS][lL][pP]|[sS][tT][lL]|[oO][bB][jJ]|[pP][lL][yY]|[oO][fF][fF]|3[mM][fF]|[gG][lL][tT][fF]|[gG][lL][bB])'
    local pictures='@([pP][nN][gG]|[jJ][pP][gG]|[jJ][pP][eE][gG]|[tT][gG][aA]|[pP][pP][mM]|[bB][mM][pP]|[eE][xX][rR]|[hH][dD][rR])'
    local outputs='@([pP][oO][vV])'

    case $prev in
        --from)
            COMPREPLY=($(compgen -W 'slp stl obj ply off 3mf gltf' -- "$cur"))
            return
            ;;
        --up)
            COMPREPLY=($(compgen -W 'z y' -- "$cur"))
            return
            ;;
        --gltf-scene)
            COMPREPLY=($(compgen -W 'all' -- "$cur"))
            return
            ;;
        -o | --output-dir)
            _filedir -d
            return
            ;;
        --scene)
            _filedir "$outputs"
            return
            ;;
        --preview)
            _filedir "$pictures"
            return
            ;;
        $one_value | $three_values)
            return # free text, a number, a size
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
        elif [[ ${words[i]} == @(-o|--output-dir) ]]; then
            many=1
            ((i++))
        elif [[ ${words[i]} == $one_value ]]; then
            ((i++))
        elif [[ ${words[i]} == $three_values ]]; then
            ((i += 3))
        fi
    done

    if [[ ! $options_done && $cur == -* ]]; then
        COMPREPLY=($(compgen -W '${options[*]}' -- "$cur"))
        return
    fi
    if [[ $many ]]; then
        _filedir "$inputs"
        return
    fi
    case $operands in
        0) _filedir "$inputs" ;;
        1) _filedir "$outputs" ;;
    esac
} &&
    complete -F _meshmill_convert meshmill-convert

# ex: filetype=sh
