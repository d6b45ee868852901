# The shell completions: bash offers the options, the modes' arguments and
# the source files by extension (.MUS and .PLW in any case, folders to go
# into), the render's files after --render; zsh's file parses. Both offer
# every option of dezazur --help and every format of its --format entry
# (which the command line's tests hold to the render's format table), so an
# option or a format added without its completion fails here.
source "$(dirname "$0")/lib.sh"
cd "$WORK" || exit 1
touch tune.mus OLD.PLW notes.txt out.wav song.Mus TUNE.EXE
mkdir tunes
# complete WORDS...: what bash's completion offers for the last word.
complete_words() {
  bash -c 'shopt -s extglob; source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _dezazur
           printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$SRC/tools/completion/dezazur.bash" "$@"
}
rows=(
  "the source files|dezazur |OLD.PLW song.Mus tune.mus tunes/ "
  "a mode's source|dezazur --compile t|tune.mus tunes/ "
  "the options|dezazur --re|--render "
  "the modes|dezazur --p|--pas "
  "--render's files|dezazur --render |- out.wav tunes/ "
  "--exe's programs|dezazur --exe |TUNE.EXE tunes/ "
  "--voice's words|dezazur --list --voice |highest lowest "
  "-o takes any file|dezazur --compile -o n|notes.txt "
)
for row in "${rows[@]}"; do
  IFS='|' read -r what line want <<<"$row"
  read -ra words <<<"$line"
  [ "${line: -1}" = " " ] && words+=("")
  expect_eq "bash: $what" "$want" "$(complete_words "${words[@]}")"
done

# The options of --help: the names that begin its entries (-o, --output,
# -Werror...), and "--" that ends them.
help=$("$DEZAZUR" --help)
options=$(sed -n 's/^  \(-[A-Za-z], \)\{0,1\}\(--\{0,1\}[A-Za-z][A-Za-z-]*\).*/\1\2/p' <<<"$help" |
  tr -d , | tr ' ' '\n' | sort -u | tr '\n' ' ')
check "the help lists its options" [ "$(wc -w <<<"$options")" -gt 20 ]
# The formats: the words of the --format entry after "--render -:".
formats=$(sed -n '/^  --format /,/^  -/p' <<<"$help" | sed '$d' | tr '\n' ' ' |
  sed 's/.*--render -://; s/,/ /g; s/ or / /g')
check "the help lists the formats" [ "$(wc -w <<<"$formats")" -gt 5 ]

# has WORD WORDS...: true when WORD is one of WORDS.
has() {
  local w=$1
  shift
  for x in "$@"; do [ "$x" = "$w" ] && return 0; done
  return 1
}
for f in $formats; do touch "out.$f" "OUT.${f^^}"; done
read -ra offered <<<"$(complete_words dezazur -)"
read -ra format_words <<<"$(complete_words dezazur --render - --format '')"
read -ra render_files <<<"$(complete_words dezazur --render '')"
zsh_file=$(cat "$SRC/tools/completion/_dezazur")
read -ra zsh_formats <<<"$(sed -n 's/.*--format\[[^]]*\]:format:(\([^)]*\)).*/\1/p' <<<"$zsh_file")"
IFS='|' read -ra zsh_render <<<"$(sed -n 's/.*--render\[.*(#i)(\([^)]*\)).*/\1/p' <<<"$zsh_file")"
for o in $options; do
  check "bash offers $o" has "$o" "${offered[@]}"
  # zsh names an option as "--x[", "(...)--x[" or in a brace pair {-x,--y}.
  check "zsh offers $o" grep -qE -- "(^|[\"'{,)])$o([[{,}])" <<<"$zsh_file"
done
for f in $formats; do
  check "bash offers --format $f" has "$f" "${format_words[@]}"
  check "bash offers out.$f to --render" has "out.$f" "${render_files[@]}"
  check "bash offers OUT.${f^^} to --render" has "OUT.${f^^}" "${render_files[@]}"
  check "zsh offers --format $f" has "$f" "${zsh_formats[@]}"
  check "zsh offers .$f to --render" has "$f" "${zsh_render[@]}"
done
if command -v zsh >/dev/null; then
  out=$(zsh -n "$SRC/tools/completion/_dezazur" 2>&1)
  expect_eq "zsh: the completion parses" "" "$out"
fi
finish
