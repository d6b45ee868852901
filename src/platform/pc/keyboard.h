// The keyboard as the BIOS gave it: a key is a character code, or 0 followed
// by the key's scan code (Home 47h, End 4Fh, Left 4Bh, Right 4Dh, Up 48h,
// Down 50h, PgUp 49h, PgDn 51h, Ins 52h, Del 53h, F1-F10 3Bh-44h, F11 85h,
// F12 86h). Enter is 0Dh, Backspace 08h, Esc 1Bh, Ctrl-Y 19h.
//
// The front ends push the keys they decode; the foreground reads them. The
// buffer holds 15 keys, as the PC's did: a front end waits for room before
// it reads more of its input, so while the foreground does not read, the
// terminal or the pipe holds the rest, and memory and the processor stay
// idle whatever is fed.
// Ctrl-C, SIGINT, SIGTERM and SIGHUP raise the quit request at once, the end
// of input once the keys before it are read: from then on ReadKey returns 'Q'
// at once, so every key loop ends in order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

/// The keys the buffer holds (the BIOS's 16 words, one always free).
constexpr size_t kKeyBufferKeys = 15;

/// Waits for the next key code. Once the quit request is raised, returns 'Q'
/// at once (codes still queued are dropped).
uint8_t ReadKey();
/// True when a key code is waiting (or the quit request is raised).
bool KeyPressed();
/// True once the run has been asked to end (Ctrl-C, a signal, end of input).
bool QuitRequested();
/// Waits until a key code is waiting (or the quit request is raised): true;
/// or until WakeReader is called: false, and the wake is used up. A wake
/// that came while nobody waited makes the next call return false at once.
bool WaitKeyOrWake();
/// Wakes the foreground's WaitKeyOrWake from another thread (a file watch).
void WakeReader();

// The front ends' side.
void PushKey(uint8_t code);
/// Queues 0 and the scan code as one key.
void PushExtendedKey(uint8_t scan_code);
/// Waits until the buffer has room for a key: true, or false once the quit
/// request is raised (the reader may stop reading).
bool WaitForKeyRoom();
/// True when the buffer holds kKeyBufferKeys keys (a reader that must not
/// wait reads no key meanwhile).
bool KeyBufferFull();
void RequestQuit();
/// No key will come after those queued: once they are read, the quit request
/// is raised.
void EndOfInput();

}  // namespace platform
