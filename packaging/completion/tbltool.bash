# bash completion for tbltool. The commands and each command's options are
# read from tbltool's own help, and the table names from `tbltool tables`,
# so the completion always matches the installed program.

_tbltool_commands() {
  "$1" --help 2>/dev/null | sed -n '/^子命令:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p'
}

_tbltool_options() {
  "$1" "$2" --help 2>/dev/null | sed -n 's/^  \(-[a-zA-Z],\)\{0,1\}\(--\{0,1\}[a-zA-Z][a-zA-Z-]*\).*/\2/p'
}

_tbltool_tables() {
  "$1" tables 2>/dev/null | awk 'NR > 1 { print $1 }'
}

_tbltool() {
  local cur prev words cword
  _init_completion || return
  local tool=${words[0]}

  local command="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      -*) ;;
      *) command=${words[i]}; break ;;
    esac
  done

  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
    else
      COMPREPLY=($(compgen -W "$(_tbltool_commands "$tool")" -- "$cur"))
    fi
    return
  fi

  case $prev in
    --table)
      COMPREPLY=($(compgen -W "$(_tbltool_tables "$tool")" -- "$cur"))
      return ;;
    --format)
      COMPREPLY=($(compgen -W 'csv json' -- "$cur"))
      return ;;
    --encoding)
      if [[ $command == export ]]; then
        COMPREPLY=($(compgen -W 'utf-8-bom utf-8 gbk' -- "$cur"))
      else
        COMPREPLY=($(compgen -W 'utf-8 gbk' -- "$cur"))
      fi
      return ;;
    --from)
      _filedir '@(csv|json)'
      return ;;
    -o)
      _filedir
      return ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_tbltool_options "$tool" "$command")" -- "$cur"))
  elif [[ $command == schema ]]; then
    COMPREPLY=($(compgen -W "$(_tbltool_tables "$tool")" -- "$cur"))
  elif [[ $command != tables ]]; then
    _filedir tbl
  fi
} && complete -F _tbltool tbltool
