# Outputs that cannot be written: a ".PLW" or ".PAS" whose folder is gone,
# is read-only, or lies on a full disk. Each gives the line "! ERROR: Cannot
# write File " + name; --compile and --pas exit with 1; in the console the
# line stays in the log window and the tune plays on (a ".PLW" that fails
# ends the compile, so the console waits for its key). The old file of that
# name stays whole, and no temporary file is left.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tmux_lib.sh"
export SDL_AUDIODRIVER=dummy
cd "$WORK" || exit 1

# A read-only folder stops root only through a user who is not root: as
# root the program runs as nobody, from a copy that nobody may run.
if [ "$(id -u)" -eq 0 ]; then
  check "setpriv is missing (util-linux): no read-only folder as root" command -v setpriv >/dev/null
  mkdir bin && cp "$DEZAZUR" bin/dezazur && chmod 755 "$WORK" bin bin/dezazur
  restricted="setpriv --reuid=65534 --regid=65534 --clear-groups $WORK/bin/dezazur"
else
  restricted=$DEZAZUR
fi

# The entries of a folder with their contents' sums, dot files included:
# what must be the same before and after a failed write.
listing() { (cd "$1" && for f in $(ls -A | LC_ALL=C sort); do echo "$f $(md5sum <"$f" | cut -c1-32)"; done); }
# case_folder DIR: the tune, and an older .PLW and .PAS of its name.
case_folder() {
  mkdir -p "$1"
  cp "$SRC/examples/demo.mus" "$1/tune.mus"
  printf 'an older tune.plw' >"$1/tune.plw"
  printf 'an older tune.pas' >"$1/tune.pas"
  chmod 777 "$1"  # nobody writes here when root runs the test
  chmod 666 "$1/tune.plw" "$1/tune.pas"  # and may replace the old files
}

# ---- the batch modes ----
# what, option, cause, the last line. Causes: readonly (the folder), full0 (a
# disk with no room at all), full1 (room for the 75-byte .PLW, not for the
# 2 KB .PAS), gone (the folder is moved away while the source is read).
rows=(
  "--compile, read-only folder|--compile|readonly|! ERROR: Cannot write File TUNE.PLW"
  "--pas, read-only folder|--pas|readonly|! ERROR: Cannot write File TUNE.PLW"
  "--compile, full disk|--compile|full0|! ERROR: Cannot write File TUNE.PLW"
  "--pas, full disk|--pas|full1|! ERROR: Cannot write File TUNE.PAS"
  "--compile, folder gone|--compile|gone|! ERROR: Cannot write File SUB/TUNE.PLW"
)

# run_gone OPTION: the compile of a long source in sub/, stopped once the
# source is open, the folder moved to gone/, and continued.
run_gone() {
  local pid i
  "$DEZAZUR" "$1" sub/tune >"$WORK/out.txt" 2>&1 &
  pid=$!
  for i in $(seq 1 500); do
    ls -l "/proc/$pid/fd" 2>/dev/null | grep -q '/sub/tune.mus' && break
    sleep 0.01
  done
  kill -s STOP "$pid"
  mv sub gone
  kill -s CONT "$pid"
  wait "$pid"
  code=$?
  out=$(cat "$WORK/out.txt")
}

n=0
for row in "${rows[@]}"; do
  IFS='|' read -r what option cause line <<<"$row"
  n=$((n + 1))
  dir="$WORK/b$n"
  case_folder "$dir"
  cd "$dir" || exit 1
  case $cause in
    readonly)
      before=$(listing .)
      chmod 555 .
      out=$($restricted "$option" tune 2>&1)
      code=$?
      chmod 777 .
      after=$(listing .)
      ;;
    full0 | full1)
      before=$(listing .)
      out=$(ulimit -f "${cause#full}" && trap '' XFSZ && exec "$DEZAZUR" "$option" tune 2>&1)
      code=$?
      after=$(listing .)
      ;;
    gone)
      mkdir sub && mv tune.mus tune.plw tune.pas sub/
      # One line of 1 GB (sparse): the compile takes long enough to be caught.
      truncate -s 1G sub/tune.mus
      before=$(listing sub)
      run_gone "$option"
      after=$(listing gone)
      rm -f gone/tune.mus
      ;;
  esac
  cd "$WORK" || exit 1
  expect_eq "$what: exit code" 1 "$code"
  # The last line of the log; the compile's diagnostics on standard error
  # ("FILE:LINE:COLUMN: KIND: TEXT") come after it.
  expect_eq "$what: the last line" "$line" \
    "$(printf '%s\n' "$out" | grep -avE '^[^!*-][^ ]*: (error|warning|note): ' | tail -n 1)"
  if [ "$cause" = full1 ]; then
    # The .PLW was written (it fitted); the .PAS is the old one.
    before=$(sed "s/^tune.plw .*/tune.plw $(md5sum <"$SRC/src/compiler/testdata/demo.plw" | cut -c1-32)/" <<<"$before")
  fi
  expect_eq "$what: the folder (old files whole, no temporary file)" "$before" "$after"
done

# ---- the console ----
# what, the folder, what breaks the output after the start (empty: nothing),
# the command that runs the program in the folder, the error line.
prows=(
  "console, .PAS into a folder that is gone|p1|mv sub gone|'$DEZAZUR' sub/tune|! ERROR: Cannot write File SUB/TUNE.PAS"
  "console, .PAS into a read-only folder|p2|chmod 555 .|$restricted tune|! ERROR: Cannot write File TUNE.PAS"
  "console, .PAS on a full disk|p3||ulimit -f 1 && trap '' XFSZ && exec '$DEZAZUR' tune|! ERROR: Cannot write File TUNE.PAS"
)
for row in "${prows[@]}"; do
  IFS='|' read -r what folder break command line <<<"$row"
  dir="$WORK/$folder"
  case_folder "$dir"
  if [[ $command == *sub/tune* ]]; then
    mkdir "$dir/sub" && mv "$dir"/tune.* "$dir/sub/"
    chmod 777 "$dir/sub"
  fi
  start_pane "(cd $folder && $command)"
  wait_for 'Make your choice' || continue
  watched=$dir
  [[ $command == *sub/tune* ]] && watched=$dir/sub
  before=$(listing "$watched")
  (cd "$dir" && eval "$break")
  [ "$break" = "mv sub gone" ] && watched=$dir/gone
  keys s
  wait_for "$(sed 's/[.*]/\\&/g' <<<"$line")" || continue
  expect_eq "$what: the line in the log window" 1 "$(screen | sed -n 7,15p | grep -cF "$line")"
  # The tune plays on, and the line stays.
  keys Enter
  wait_for 'Plima: PLAY'
  wait_for 'Position: +([2-9]|1[0-4]) '
  expect_eq "$what: the line after playing on" 1 "$(screen | sed -n 7,15p | grep -cF "$line")"
  keys q
  wait_exit || continue
  expect_eq "$what: exit code" 0 "$(cat "$WORK/exit.txt")"
  chmod 777 "$dir"
  expect_eq "$what: the folder (old .PAS whole, no temporary file)" "$before" "$(listing "$watched")"
done

# A .PLW that cannot be written fails the compile: the console shows the
# line and its message, and waits for the key.
dir="$WORK/p4"
case_folder "$dir"
before=$(listing "$dir")
start_pane "(cd p4 && ulimit -f 0 && trap '' XFSZ && exec '$DEZAZUR' tune)"
if wait_for 'Hit the \[ANYKEY\] to quit'; then
  expect_eq "console, .PLW on a full disk: the line" "║ ! ERROR: Cannot write File TUNE.PLW" \
    "$(row 11 | sed 's/ *│$//')"
  expect_eq "console, .PLW on a full disk: row 23" \
    "$(printf '║ %-77s│' "ERRORS in .MUS file. Can't start code. Hit the [ANYKEY] to quit.")" "$(row 23)"
  keys x
  wait_exit
  expect_eq "console, .PLW on a full disk: exit code" 0 "$(cat "$WORK/exit.txt")"
  expect_eq "console, .PLW on a full disk: the folder" "$before" "$(listing "$dir")"
fi

finish
