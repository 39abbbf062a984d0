/*
 * Turns a pseudo-terminal's output flow control into a readiness gate. Init opens the master,
 * makes the slave raw with IXON, and sets the stop and start characters. It then leaves the gate
 * closed by sending the stop character. usb_gate_set sends a character only when the state
 * changes, and hang-up closes the master for good.
 */
#define _GNU_SOURCE
#include "emulator/src/usb_gate.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#define STOP_CHAR 0x13
#define START_CHAR 0x11

static void send_char(usb_gate *g, char c)
{
    if (g->master >= 0 && write(g->master, &c, 1) != 1)
        perror("usb gate");
}

int usb_gate_init(usb_gate *g)
{
    memset(g, 0, sizeof *g);
    g->master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (g->master < 0)
        return -1;
    struct termios t;
    if (grantpt(g->master) != 0 || unlockpt(g->master) != 0 || ptsname_r(g->master, g->slave, sizeof g->slave) != 0 ||
        tcgetattr(g->master, &t) != 0) {
        usb_gate_free(g);
        return -1;
    }
    /* Set on the master, the terminal settings are the slave's: raw, with only the flow
     * control that the gate works by. */
    cfmakeraw(&t);
    t.c_iflag |= IXON;
    t.c_cc[VSTOP] = STOP_CHAR;
    t.c_cc[VSTART] = START_CHAR;
    if (tcsetattr(g->master, TCSANOW, &t) != 0) {
        usb_gate_free(g);
        return -1;
    }
    /* open is forced to 1 first so that usb_gate_set(g, 0) really sends the stop character; left
       at 0 from the memset, the call would return without sending it. */
    g->open = 1;
    usb_gate_set(g, 0);
    return 0;
}

void usb_gate_set(usb_gate *g, int open)
{
    if (g->open == open)
        return;
    g->open = open;
    send_char(g, open ? START_CHAR : STOP_CHAR);
}

void usb_gate_hang_up(usb_gate *g)
{
    if (g->master >= 0)
        close(g->master);
    g->master = -1;
}

void usb_gate_free(usb_gate *g)
{
    usb_gate_hang_up(g);
}
