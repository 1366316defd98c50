# bash completion for aeroports-cherche: its commands and options.
_aeroports_cherche() {
    local cur prev word command=""
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=""
    [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD-1]}
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            -n|--nombre|--types|-C) ((i++)) ;;
            code|pays|etat|position|tous|nom|iata|distance|creer|importer) command=$word; break ;;
        esac
    done
    case $prev in
        -C)
            # The data folder.
            COMPREPLY=($(compgen -d -- "$cur"))
            compopt -o filenames 2>/dev/null
            return 0 ;;
        -n|--nombre)
            COMPREPLY=($(compgen -W "1 3 5 10 20 50 100" -- "$cur"))
            return 0 ;;
        --types)
            # A comma-separated list: the types complete after the last comma.
            local done="" last=$cur
            if [[ $cur == *,* ]]; then done=${cur%,*},; last=${cur##*,}; fi
            local types="large_airport medium_airport small_airport heliport seaplane_base balloonport closed"
            COMPREPLY=($(compgen -P "$done" -W "$types" -- "$last"))
            compopt -o nospace 2>/dev/null
            return 0 ;;
    esac
    if [[ $cur == -* ]]; then
        local options="-C --json --help --version"
        [ -z "$command" ] || [ "$command" = position ] && options="$options -n --nombre="
        [ -z "$command" ] || [ "$command" = importer ] && options="$options --types --sans-creer --force"
        [ -z "$command" ] || [ "$command" = importer ] || [ "$command" = creer ] && options="$options -q --quiet"
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        # --nombre= takes its value in the same word.
        if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]]; then
            compopt -o nospace 2>/dev/null
        fi
        return 0
    fi
    if [ -z "$command" ]; then
        COMPREPLY=($(compgen -W "code pays etat position tous nom iata distance creer importer" -- "$cur"))
    elif [ "$command" = importer ]; then
        # The three CSV files.
        COMPREPLY=($(compgen -f -X '!*.[cC][sS][vV]' -- "$cur") $(compgen -d -- "$cur"))
        compopt -o filenames 2>/dev/null
    fi
    return 0
}
complete -F _aeroports_cherche aeroports-cherche
