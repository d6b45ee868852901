/* play_plw TUNE.PLW: plays a compiled tune through the player library until
 * it ends or, on a terminal, a key is pressed, showing the phase it plays.
 *
 *   cc play_plw.c $(pkg-config --cflags --libs plw) -o play_plw
 *
 * Exit code 0 when it played, 1 when the tune cannot be loaded (the reason
 * on standard error). */
#include <plw.h>
#include <poll.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: play_plw TUNE.PLW\n");
    return 1;
  }
  if (!LoadPlimaFile(argv[1])) {
    fprintf(stderr, "play_plw: %s\n", PlimaError());
    return 1;
  }
  LinkPlima(PLIMA_ON); /* hook the player on the timer tick */
  if (*PlimaError()) fprintf(stderr, "play_plw: %s\n", PlimaError());
  SetPlima(PLIMA_ON); /* start playing */

  /* A key ends it: the terminal gives each key at once, unechoed, while the
   * tune plays, and is put back as it was. */
  struct termios saved, keys;
  const int tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    keys = saved;
    keys.c_lflag &= ~(ICANON | ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &keys);
  }
  printf("Playing %s%s\n", argv[1], tty ? ": any key stops it." : ".");
  PlimaStatus status;
  while (GetPlimaStatus(&status) && status.Playing) {
    printf("\rphase %4u of %4u", status.Position, status.EndPos);
    fflush(stdout);
    struct pollfd in = {STDIN_FILENO, POLLIN, 0};
    if (poll(&in, tty ? 1 : 0, 50) > 0) {
      char c;
      if (read(STDIN_FILENO, &c, 1) > 0) break;
    }
  }
  printf("\n");
  if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);

  SetPlima(PLIMA_OFF);  /* stop playing */
  LinkPlima(PLIMA_OFF); /* unhook the player */
  return 0;
}
