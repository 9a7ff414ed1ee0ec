# Bash completion of xyzkit: its subcommands, their options and option
# values, and prefixes: the point files (PREFIX.xyz) and folders, shown
# without .xyz.  info, and print's, render's and html's first argument,
# also take any file convert reads; render's second argument completes to .png and .gif
# files, html's to .html files; convert and view take any file.

# Words of the files and folders that start with $1, in COMPREPLY.  $2
# says how: keep, the files of the extensions $3 and on; strip, the same
# with the extension taken off; inputs, our data sets by their prefix
# (PREFIX.xyz without .xyz, its .xyzf and .xyzl not offered) and every
# other file whole, as convert may read it.
_xyzkit_files()
{
    local cur=$1 strip=$2
    shift 2
    local path ext folders=0
    COMPREPLY=()
    while IFS= read -r path; do
        if [[ -d $path ]]; then
            COMPREPLY+=("$path/")
            folders=1
            continue
        fi
        if [[ $strip == inputs ]]; then
            case $path in
                *.xyz) COMPREPLY+=("${path%.xyz}") ;;
                *.xyzf | *.xyzl) ;;
                *) COMPREPLY+=("$path") ;;
            esac
            continue
        fi
        for ext in "$@"; do
            if [[ $path == *"$ext" ]]; then
                [[ $strip == strip ]] && path=${path%"$ext"}
                COMPREPLY+=("$path")
                break
            fi
        done
    done < <(compgen -f -- "$cur")
    ((folders)) && compopt -o nospace 2>/dev/null
    return 0
}

_xyzkit()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local command="" ended=0 positional=0 k word
    for ((k = 1; k < COMP_CWORD; k++)); do
        word=${COMP_WORDS[k]}
        if [[ -z $command ]]; then
            [[ $word != -* ]] && command=$word
            continue
        fi
        if ((ended)) || [[ $word != -* ]]; then
            positional=$((positional + 1))
        elif [[ $word == -- ]]; then
            ended=1
        elif [[ $word =~ ^--(size|angles|style|normals|turn|frames|samples|delay|time-limit|memory-limit|max-count|columns|speed|max-points|zoom|azimuth|elevation|up|background|color|color-by|point-size|line-width)$ ]]; then
            k=$((k + 1)) # the option's value
        fi
    done

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "convert html info print render view --help --version" -- "$cur"))
        return 0
    fi

    if ((!ended)); then
        case $command:$prev in
            render:--style | html:--style) COMPREPLY=($(compgen -W "viewer shaded" -- "$cur")); return 0 ;;
            *:--columns) COMPREPLY=($(compgen -W "xyz xyzrgb" -- "$cur")); return 0 ;;
            render:--turn) COMPREPLY=($(compgen -W "x y z" -- "$cur")); return 0 ;;
            render:--normals) COMPREPLY=($(compgen -W "file faces" -- "$cur")); return 0 ;;
            render:--up | html:--up) COMPREPLY=($(compgen -W "+x -x +y -y +z -z" -- "$cur")); return 0 ;;
            render:--color-by | html:--color-by) COMPREPLY=($(compgen -W "x y z file" -- "$cur")); return 0 ;;
            render:--size | render:--angles | render:--frames | render:--samples | render:--delay | \
                render:--zoom | render:--azimuth | render:--elevation | render:--background | \
                render:--color | render:--point-size | render:--line-width)
                COMPREPLY=(); return 0 ;;
            html:--size | html:--angles | html:--speed | html:--max-points | html:--background | \
                html:--zoom | html:--azimuth | html:--elevation | html:--color | \
                html:--point-size | html:--line-width)
                COMPREPLY=(); return 0 ;;
            convert:--time-limit | convert:--memory-limit | convert:--max-count | \
                view:--time-limit | view:--memory-limit | view:--max-count)
                COMPREPLY=(); return 0 ;;
        esac
        if [[ $cur == -* ]]; then
            local options
            case $command in
                info) options="--faces --lines --json --columns --help --" ;;
                print) options="--faces --lines --columns --help --" ;;
                render) options="--faces --lines --size --angles --style --normals --zoom --azimuth --elevation --up --background --transparent --color --color-by --point-size --line-width --turn --frames --delay --samples --columns --help --" ;;
                html) options="--faces --lines --size --angles --style --zoom --azimuth --elevation --up --background --color --color-by --point-size --line-width --columns --speed --still --max-points --help --" ;;
                convert) options="--ascii --pcd --las-scale --triangulate --time-limit --memory-limit --max-count --columns --help --" ;;
                view) options="--faces --lines --triangulate --time-limit --memory-limit --max-count --columns --help --" ;;
            esac
            COMPREPLY=($(compgen -W "$options" -- "$cur"))
            return 0
        fi
    fi

    if [[ $command == convert && $positional -lt 2 || $command == view && $positional -eq 0 ]]; then
        _xyzkit_files "$cur" keep ""
    elif [[ $command == info || ($command == print || $command == render || $command == html) && $positional == 0 ]]; then
        _xyzkit_files "$cur" inputs
    elif [[ $command == render ]] && ((positional == 1)); then
        _xyzkit_files "$cur" keep .png .gif .PNG .GIF
    elif [[ $command == html ]] && ((positional == 1)); then
        _xyzkit_files "$cur" keep .html .htm .HTML .HTM
    elif ((positional == 0)); then
        _xyzkit_files "$cur" strip .xyz
    else
        COMPREPLY=()
    fi
    return 0
}

complete -F _xyzkit xyzkit
