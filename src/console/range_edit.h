// Play-range editing: "B" and "E" let the operator type a new first or last
// phase straight into its field of the status window while the tune plays.
// The editor accepts only values that keep 1 <= BeginPos < EndPos <=
// PhaseCount; each operation then stores its one bound in a single store.
#pragma once

/// Edits BeginPos in columns 46-49 of row 2 (1 .. EndPos - 1).
void EditBegin();
/// Edits EndPos in columns 58-61 of row 2 (BeginPos + 1 .. PhaseCount).
void EditEnd();
