# bash completion for dezazur (extglob on, as bash-completion sets it): its
# options and modes, and the files each
# takes by extension (.MUS or .PLW sources, audio files for --render).
_dezazur() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  case $prev in
    --render)
      COMPREPLY=($(compgen -f -X '!*.@(wav|WAV|flac|FLAC|ogg|OGG|mid|MID|midi|MIDI)' -- "$cur") $(compgen -d -S / -- "$cur") -)
      compopt -o filenames -o nospace 2>/dev/null
      return ;;
    -o|--output|--speaker-device)
      COMPREPLY=($(compgen -f -- "$cur"))
      compopt -o filenames 2>/dev/null
      return ;;
    --format)
      COMPREPLY=($(compgen -W 'wav flac ogg mid' -- "$cur"))
      return ;;
    --trace|--seconds|--rate|--begin|--end)
      return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '--compile --pas --trace --render --list -o --output --format
      --watch --map --seconds --rate --begin --end -q --quiet -Werror --speaker
      --speaker-device -h --help -V --version --' -- "$cur"))
    return
  fi
  COMPREPLY=($(compgen -f -X '!*.@(mus|MUS|Mus|plw|PLW|Plw)' -- "$cur") $(compgen -d -S / -- "$cur"))
  compopt -o filenames -o nospace 2>/dev/null
}
complete -F _dezazur dezazur
