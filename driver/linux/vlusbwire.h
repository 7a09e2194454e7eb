/*
 * Local-socket form of the filter's control requests, spoken between the
 * Linux capture service (vlusbdriverd) and the program's driver link.
 *
 * Socket: AF_UNIX, SOCK_SEQPACKET (one request or reply per packet), at
 * <dir>/<device>-<uid>.sock, for example /run/vlusbdriver/vlusbdriver-1000.sock
 * for the device "\\.\vlusbdriver" of user 1000. Only that user may connect:
 * the service checks every peer with SO_PEERCRED.
 *
 * Request:  u32 code, u32 inputLength, u32 outputLength, input bytes
 * Reply:    u32 status, u32 information, output bytes (information of them)
 * All values little endian; codes and statuses are those of vlusbioctl.h.
 *
 * IOCTL_WT_HOOK carries the client's semaphore, an eventfd in semaphore mode,
 * as SCM_RIGHTS ancillary data; its 4 input bytes are the client's own
 * descriptor number and are not used by the service. The service keeps the
 * eventfd until IOCTL_WT_UNHOOK or until the hooking connection closes, and
 * adds one to it for every captured value. It makes the eventfd non-blocking
 * (O_NONBLOCK), and that flag belongs to the open file the client shares:
 * clients wait with poll() before reading. When the counter is full the
 * signal is lost and the value stays in the ring, as with a semaphore at its
 * maximum count.
 *
 * Example (set the button mask to 0x08):
 *   request  0C 24 22 00  04 00 00 00  00 00 00 00  08 00 00 00
 *   reply    00 00 00 00  00 00 00 00
 */
#ifndef VLUSBWIRE_H
#define VLUSBWIRE_H

#include <stdint.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/uio.h>

#include "driver/core/vlusbioctl.h"

#define VL_WIRE_HEADER_SIZE 12u
#define VL_WIRE_REPLY_HEADER_SIZE 8u
/* Every request of the interface moves at most 4 bytes each way; 64 leaves
 * room without letting a peer make the service allocate. */
#define VL_WIRE_MAX_DATA 64u

/* Folder of the service's sockets when it runs for the whole system. */
#define VL_WIRE_SOCKET_DIR "/run/vlusbdriver"

/* Sends one packet on a connected socket of the service. With passFd >= 0
 * the descriptor goes along as SCM_RIGHTS (the semaphore of IOCTL_WT_HOOK).
 * Returns what sendmsg returns; errno is sendmsg's. */
static inline ssize_t vl_wire_send(int fd, const void *packet, size_t length, int passFd)
{
    struct iovec iov;
    union {
        struct cmsghdr align;
        char buffer[CMSG_SPACE(sizeof(int))];
    } control;
    struct msghdr msg;

    iov.iov_base = (void *)packet;
    iov.iov_len = length;
    memset(&msg, 0, sizeof msg);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    if (passFd >= 0) {
        struct cmsghdr *c;
        msg.msg_control = control.buffer;
        msg.msg_controllen = sizeof control.buffer;
        c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        memcpy(CMSG_DATA(c), &passFd, sizeof(int));
    }
    return sendmsg(fd, &msg, MSG_NOSIGNAL);
}

#endif
