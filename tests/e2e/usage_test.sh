# The program's identification block, usage error and closing reminder, as a
# real process with standard output not a terminal.
source "$(dirname "$0")/lib.sh"

reminder="*** Have you sent a postcard to the Author ??!!

Remember: DEZAZUR Team
          1 Example Street
          00000 Sampletown
          Nowhereland"
block="The DEZAZUR Plima_List_Compiler, v1.10
MIRVEL version. Written 1989 by DEZAZUR Team, tool makers at node 9:999/999
Please send bug reports to DEZAZUR Team, 9:999/999 DezazurNet (Nowhereland)
This version is FREEWARE - Released 29.09.1989"

out=$("$DEZAZUR" </dev/null)
code=$?
expect_eq "no parameter: exit code" 1 "$code"
expect_eq "no parameter: the rows" "$block

ERROR: Missing source file name.

USAGE: DEZAZUR <souce-file>

$reminder" "$out"
expect_eq "no parameter: nothing on standard error" "" "$("$DEZAZUR" 2>&1 >/dev/null </dev/null)"

# A run that ends after a source name ends with the block and the reminder,
# exit code 0 (here the source does not exist, so the compile fails and the
# end of input answers the key prompt). Without a terminal the log and the
# failure come first, as plain lines.
cd "$WORK"
out=$("$DEZAZUR" nosuchtune </dev/null)
code=$?
expect_eq "source name: exit code" 0 "$code"
expect_eq "source name: the log, then block and reminder" "- Opening NOSUCHTUNE.MUS
! ERROR: File NOSUCHTUNE.MUS not found.
ERRORS in .MUS file. Can't start code. Hit the [ANYKEY] to quit.
$block


$reminder" "$out"
finish
