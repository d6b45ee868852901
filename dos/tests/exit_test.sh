# A program that ends while the unit PLW for DOS is linked and a tone
# sounds, by Halt, by a run-time error, by a division by zero or by
# Ctrl-Break: the unit's exit procedure puts the tick vector back and
# silences the speaker, so the next program finds the machine as it was
# (PLWEXIT V before and after); the division is run-time error 200, the
# break exit code 255.
source "$(dirname "$0")/lib.sh"

need dosbox dosbox
need_toolchain

dir=$WORK/dos
mkdir -p "$dir"
cp "$SRC/dos/tests/plwexit.pas" "$dir/"
dos_pc "$DOS/units" "$dir/plwexit.pas" || finish
dosbox_conf "$dir" '[mixer]\nnosound=true\n' \
  "PLWEXIT.EXE V > BEFORE.TXT" "PLWEXIT.EXE H > HALT.TXT" "PLWEXIT.EXE V > AFTER_H.TXT" \
  "PLWEXIT.EXE R > ERROR.TXT" "PLWEXIT.EXE V > AFTER_R.TXT" \
  "PLWEXIT.EXE Z > ZERO.TXT" "IF ERRORLEVEL 200 IF NOT ERRORLEVEL 201 ECHO 200 > ZERORC.TXT" \
  "PLWEXIT.EXE V > AFTER_Z.TXT" \
  "PLWEXIT.EXE C > BREAK.TXT" "IF ERRORLEVEL 255 ECHO 255 > BREAKRC.TXT" \
  "PLWEXIT.EXE V > AFTER_C.TXT"
dosbox_headless "$dir" 60 || fail "DOSBox did not end within 60 s (a fault hangs the program)"
before=$(tr -d '\r' <"$dir/BEFORE.TXT" 2>/dev/null)
checks=$((checks + 1))
grep -q ' speaker 0$' <<<"$before" || fail "before: the vector and the speaker unread: $before"
expect_eq "after Halt while linked: the vector and the speaker" "$before" \
  "$(tr -d '\r' <"$dir/AFTER_H.TXT" 2>/dev/null)"
expect_eq "after a run-time error while linked: the vector and the speaker" "$before" \
  "$(tr -d '\r' <"$dir/AFTER_R.TXT" 2>/dev/null)"
for end in "Z:a division by zero" "C:Ctrl-Break"; do
  expect_eq "after ${end#*:} while linked: the vector and the speaker" "$before" \
    "$(tr -d '\r' <"$dir/AFTER_${end%%:*}.TXT" 2>/dev/null)"
done
expect_eq "a division by zero: the program stops" "" "$(tr -d '\r' <"$dir/ZERO.TXT" 2>/dev/null)"
expect_eq "a division by zero: run-time error 200" "200" "$(tr -d '\r ' <"$dir/ZERORC.TXT" 2>/dev/null)"
expect_eq "Ctrl-Break: the program stops" "" "$(tr -d '\r' <"$dir/BREAK.TXT" 2>/dev/null)"
expect_eq "Ctrl-Break: exit code 255" "255" "$(tr -d '\r ' <"$dir/BREAKRC.TXT" 2>/dev/null)"
finish
