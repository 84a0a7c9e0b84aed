# bash completion for velctl. The commands and options come from velctl's own help, so they
# never fall behind the program.

_velctl_commands()
{
    velctl --help 2>/dev/null | sed -n '/^Commands:$/,/^$/s/^  \([a-z-]*\) .*/\1/p'
}

_velctl_options()
{
    velctl "$1" --help 2>/dev/null | sed -n 's/^  \(-., \)\{0,1\} *\(--[a-z-]*\).*/\2/p'
}

_velctl()
{
    local cur prev command i
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    command=
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        -*) ;;
        *)
            command=${COMP_WORDS[i]}
            break
            ;;
        esac
    done

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$(_velctl_commands) --help --version" -- "$cur"))
        return
    fi
    case $prev in
    --to | --from)
        COMPREPLY=($(compgen -W "native crd csv" -- "$cur"))
        return
        ;;
    --note | -C | --context | --timeout | --service | -e | --pattern)
        return
        ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_velctl_options "$command")" -- "$cur"))
        return
    fi
    if [[ $command == dde ]]; then
        local words=0
        for ((i = i + 1; i < COMP_CWORD; i++)); do
            case ${COMP_WORDS[i]} in
            --service | --timeout) ((i++)) ;;
            -*) ;;
            *) ((words++)) ;;
            esac
        done
        if ((words == 0)); then
            COMPREPLY=($(compgen -W "topics request poke execute watch" -- "$cur"))
        elif ((words == 1)); then
            COMPREPLY=($(compgen -W "Editor System" -- "$cur"))
        fi
        return
    fi
    case $command in
    settings | dial) return ;;
    esac
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
}

complete -F _velctl velctl
