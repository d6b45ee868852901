# The shell completions: bash offers the options, the modes' arguments and
# the source files by extension (.MUS and .PLW in any case, folders to go
# into), the audio files after --render; zsh's file parses.
source "$(dirname "$0")/lib.sh"
cd "$WORK" || exit 1
touch tune.mus OLD.PLW notes.txt out.wav song.Mus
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
  "--render's audio files|dezazur --render |- out.wav tunes/ "
  "--format's words|dezazur --render - --format |flac mid ogg wav "
  "-o takes any file|dezazur --compile -o n|notes.txt "
)
for row in "${rows[@]}"; do
  IFS='|' read -r what line want <<<"$row"
  read -ra words <<<"$line"
  [ "${line: -1}" = " " ] && words+=("")
  expect_eq "bash: $what" "$want" "$(complete_words "${words[@]}")"
done
if command -v zsh >/dev/null; then
  out=$(zsh -n "$SRC/tools/completion/_dezazur" 2>&1)
  expect_eq "zsh: the completion parses" "" "$out"
fi
finish
