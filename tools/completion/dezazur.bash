# bash completion for dezazur (extglob on, as bash-completion sets it): its
# options and modes, and the files each takes by extension (.MUS or .PLW
# sources, the render's formats for --render). The options are those of
# dezazur --help and the formats those of the render's format table: the
# completion test fails on one missing here.
_dezazur() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  case $prev in
    --render)
      COMPREPLY=($(compgen -f -X '!*.@(wav|WAV|flac|FLAC|ogg|OGG|mid|MID|midi|MIDI|rtttl|RTTTL|bas|BAS|beep|BEEP|grub|GRUB|lmp|LMP|pcs|PCS|wad|WAD)' -- "$cur") $(compgen -d -S / -- "$cur") -)
      compopt -o filenames -o nospace 2>/dev/null
      return ;;
    --exe)
      COMPREPLY=($(compgen -f -X '!*.@(exe|EXE|Exe)' -- "$cur") $(compgen -d -S / -- "$cur"))
      compopt -o filenames -o nospace 2>/dev/null
      return ;;
    -o|--output|--speaker-device)
      COMPREPLY=($(compgen -f -- "$cur"))
      compopt -o filenames 2>/dev/null
      return ;;
    --format)
      COMPREPLY=($(compgen -W 'wav flac ogg mid rtttl bas beep grub lmp pcs wad' -- "$cur"))
      return ;;
    --voice)
      COMPREPLY=($(compgen -W 'highest lowest' -- "$cur"))
      return ;;
    --trace|--seconds|--rate|--begin|--end|--channel|--track|--transpose)
      return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '--compile --pas --c --trace --render --list --exe --lsp
      -o --output --format --watch --map --seconds --loop --rate --begin --end --once
      --channel --track --voice --transpose -q --quiet -Werror --speaker
      --speaker-device -h --help -V --version --' -- "$cur"))
    return
  fi
  COMPREPLY=($(compgen -f -X '!*.@(mus|MUS|Mus|plw|PLW|Plw)' -- "$cur") $(compgen -d -S / -- "$cur"))
  compopt -o filenames -o nospace 2>/dev/null
}
complete -F _dezazur dezazur
