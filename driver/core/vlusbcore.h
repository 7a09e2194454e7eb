/*
 * The filter's driver-wide state and rules, free of any operating-system
 * header: the report filter of the transfer completion, the ring of captured
 * values, the masks, and the six control requests with their buffer checks.
 *
 * The host (the Windows kernel driver or the Linux capture service) owns one
 * VlCoreState, guards it with one lock, and supplies the semaphore through
 * VlCoreOps. Nothing here blocks or allocates.
 */
#ifndef VLUSBCORE_H
#define VLUSBCORE_H

#include "driver/core/vlusbioctl.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int vl_u32;  /* 32 bits on every platform the filter runs on */
typedef signed char vl_s8;

/* 80 slots: room for every press of a burst while the client's worker is
 * scheduled; more waiting values overwrite the oldest. */
#define VL_RING_SLOTS 80u

typedef struct VlCoreState {
    void *semaphore;        /* the client's semaphore while hooked, else 0 */
    vl_u32 buttonMask;
    vl_u32 mediaMask;
    vl_u32 previousButtons; /* button byte of the last mouse report seen */
    vl_u32 lastMediaBit;    /* media-mask bit of the last captured key press */
    vl_u32 ring[VL_RING_SLOTS];
    vl_u32 readIndex;       /* slot last read */
    vl_u32 writeIndex;      /* slot last written */
} VlCoreState;

/* What the host supplies to the control requests. */
typedef struct VlCoreOps {
    void *context;
    /* Takes the lock that guards the state; the result is handed to unlock. */
    unsigned long (*lock)(void *context);
    void (*unlock)(void *context, unsigned long token);
    /* Turns the client's 4-byte semaphore value into a held reference;
     * VL_STATUS_SUCCESS or the status to complete the request with.
     * Called without the lock (it may block). */
    vl_u32 (*referenceSemaphore)(void *context, vl_u32 clientValue, void **semaphore);
    /* Drops a reference obtained above; called without the lock. */
    void (*dereferenceSemaphore)(void *context, void *semaphore);
} VlCoreOps;

void vlcore_init(VlCoreState *state);

/* The consumer usage's media-mask bit, 0 when the filter does not know it. */
vl_u32 vlcore_media_bit(vl_u32 usage);

/* Filters one completed interrupt-IN transfer in place (the caller holds the
 * lock). Captures what the masks select while a semaphore is held, clears it
 * from the report and returns how often to release the semaphore. */
vl_u32 vlcore_filter_report(VlCoreState *state, unsigned char *report, vl_u32 length);

/* Appends one captured value (caller holds the lock). */
void vlcore_append(VlCoreState *state, vl_u32 value);

/* One control request on the control device. For buffered requests input and
 * output may be the same buffer. *information receives the byte count to
 * report (4 after a successful read, else 0). Returns the completion status. */
vl_u32 vlcore_control(VlCoreState *state, const VlCoreOps *ops, vl_u32 code,
                      const void *input, vl_u32 inputLength,
                      void *output, vl_u32 outputLength, vl_u32 *information);

/* Drops the semaphore reference, if any (unload, end of the service). */
void vlcore_unhook(VlCoreState *state, const VlCoreOps *ops);

#ifdef __cplusplus
}
#endif

#endif
