# A program that ends while the unit PLW for DOS is linked and a tone
# sounds, by Halt or by a run-time error: the unit's exit procedure puts the
# tick vector back and silences the speaker, so the next program finds the
# machine as it was (PLWEXIT V before and after).
source "$(dirname "$0")/lib.sh"

need dosbox dosbox
need_toolchain

dir=$WORK/dos
mkdir -p "$dir"
cp "$SRC/dos/tests/plwexit.pas" "$dir/"
dos_pc "$DOS/units" "$dir/plwexit.pas" || finish
dosbox_conf "$dir" '[mixer]\nnosound=true\n' \
  "PLWEXIT.EXE V > BEFORE.TXT" "PLWEXIT.EXE H > HALT.TXT" "PLWEXIT.EXE V > AFTER_H.TXT" \
  "PLWEXIT.EXE R > ERROR.TXT" "PLWEXIT.EXE V > AFTER_R.TXT"
dosbox_headless "$dir" 60 || fail "DOSBox did not end within 60 s"
before=$(tr -d '\r' <"$dir/BEFORE.TXT" 2>/dev/null)
checks=$((checks + 1))
grep -q ' speaker 0$' <<<"$before" || fail "before: the vector and the speaker unread: $before"
expect_eq "after Halt while linked: the vector and the speaker" "$before" \
  "$(tr -d '\r' <"$dir/AFTER_H.TXT" 2>/dev/null)"
expect_eq "after a run-time error while linked: the vector and the speaker" "$before" \
  "$(tr -d '\r' <"$dir/AFTER_R.TXT" 2>/dev/null)"
finish
