/* The virtual controller's own control interface. The same shared library
 * that stands in for the HID library (soname libhidapi-hidraw.so.0) exports
 * these functions, so tests configure and inspect the very instance that the
 * program has bound at run time.
 *
 * Model: up to SIM_MAX_BRIDGES bridges in enumeration order, each with a
 * controller behind it. A controller runs its boot loader or its application;
 * it answers read command 1 with its device information, write command 3
 * (reset) with 0xFF and then restarts, and write command 2 with 0xFF and the
 * offset echoed while in its boot loader (storing the chunk in its flash).
 * Running its application it refuses the first command-2 write with 0xFD and
 * restarts into its boot loader. When command-2 writes stop for
 * sim_set_idle_start_ms() it starts the written application (see
 * sim_flash_app_version for the version it then reports), but only when every
 * 32-byte block of the image arrived since the write at offset 0 began it; a
 * broken image leaves it in its boot loader. */
#ifndef TOUCHFLASH_SIM_CONTROL_H
#define TOUCHFLASH_SIM_CONTROL_H

#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SIM_MAX_BRIDGES 16
#define SIM_FLASH_SIZE 65536
#define SIM_REPORT_SIZE 38

/* Back to the start state: one bridge with the bridge's identity, a
 * controller in its boot loader (name "QOR-ZUMEK-BOOT", application version
 * 0, serial 1, boot version 1.00, product 1, type 2), no delays, no faults,
 * empty flash and trace. A handle open to a plugged bridge 0 keeps working.
 * Ends demo mode (the state file is no longer written). */
void sim_reset(void);

/* Tests that run in virtual time: moves the model's clock ahead by `ms` at
 * once, as if that time had passed (restarts, the idle start of a written
 * application, answer delays and the trace's times all follow it). The clock
 * is never set back, not even by sim_reset. */
void sim_skip_time(unsigned int ms);

/* ---- bridges ---- */
struct sim_bridge_identity {
    unsigned short vendor_id;
    unsigned short product_id;
    const wchar_t* manufacturer; /* copied */
    const wchar_t* product;      /* copied */
    int manufacturer_readable;   /* 0: hid_get_manufacturer_string fails */
    int product_readable;        /* 0: hid_get_product_string fails */
    int openable;                /* 0: hid_open_path fails, as without permission */
};
/* Number of bridges that exist (0 .. SIM_MAX_BRIDGES); new ones get the
 * bridge's identity and a default controller, and are plugged in. */
void sim_set_bridge_count(int count);
void sim_set_bridge_identity(int bridge, const struct sim_bridge_identity* identity);
/* The bridge's USB serial number string (empty by default). */
void sim_set_bridge_serial(int bridge, const wchar_t* serial);
/* Plug (1) or unplug (0) at any time; an open handle to an unplugged bridge
 * fails every transfer, also after the bridge is plugged in again (it must be
 * opened anew). The controller keeps its state. */
void sim_set_plugged(int bridge, int plugged);
int sim_is_plugged(int bridge);
/* The path under which the host finds the bridge (hid_enumerate, and what
 * hid_open_path takes); NULL or "" gives back "sim:N". A path of a real file
 * lets programs lock the bridge's node as they would a device's. */
void sim_set_bridge_path(int bridge, const char* path);

/* ---- controller ---- */
struct sim_device_info {
    unsigned short app_version;
    unsigned int serial_number;
    unsigned short boot_version;
    unsigned char product_code;
    unsigned char type_code;
    char name[23]; /* at most 22 characters are sent */
};
#define SIM_MODE_BOOT 0
#define SIM_MODE_APP 1
/* The device information the controller reports in each mode. */
void sim_set_device_info(int bridge, int mode, const struct sim_device_info* info);
void sim_get_device_info(int bridge, int mode, struct sim_device_info* info);
void sim_set_mode(int bridge, int mode);
int sim_get_mode(int bridge);
/* How long the controller is absent (device info reads fail with no answer)
 * after a reset or a restart. Default 300 ms. */
void sim_set_restart_ms(int bridge, unsigned int ms);
/* How long after the last command-2 write the boot loader starts the written
 * application. Default 500 ms; 0 never. */
void sim_set_idle_start_ms(int bridge, unsigned int ms);
/* Answers arrive after this many empty polls and at least this many ms. */
void sim_set_answer_delay(int bridge, unsigned int empty_polls, unsigned int ms);

/* ---- faults ---- */
#define SIM_FAULT_NONE 0
#define SIM_FAULT_NO_ANSWER 1      /* only empty answers: the host times out */
#define SIM_FAULT_BAD_CHECKSUM 2   /* answer with a wrong checksum */
#define SIM_FAULT_LENGTH_33 3      /* answer with length 33 and a right checksum */
#define SIM_FAULT_WRONG_OFFSET 4   /* answer echoes another offset */
#define SIM_FAULT_WRONG_COMMAND 5  /* answer carries another command byte */
#define SIM_FAULT_STATUS_FE 6      /* answer 0xFE */
#define SIM_FAULT_STATUS_FD 7      /* answer 0xFD */
#define SIM_FAULT_SEND_FAILS 8     /* hid_send_feature_report returns -1 */
#define SIM_FAULT_POLL_FAILS 9     /* hid_get_feature_report returns -1 */
#define SIM_FAULT_SHORT_SEND 10    /* hid_send_feature_report moves fewer bytes */
#define SIM_FAULT_SHORT_POLL 11    /* hid_get_feature_report returns fewer bytes */
#define SIM_FAULT_BAD_REPORT_ID 12 /* answer with report ID 2 */
#define SIM_FAULT_LOST_ANSWER 13   /* request carried out, then no answer */
/* Apply `fault` to requests whose byte 1 is `command_byte` (0: any request):
 * let `skip` matching requests pass, then fault the next `count` (-1: all).
 * Faults that damage the answer on its way back (failed or short poll, bad
 * checksum, length 33, report ID 2) and SIM_FAULT_LOST_ANSWER leave the
 * request carried out, as a real controller has done the work by the time it
 * answers; the other faults answer instead of carrying it out. */
void sim_inject_fault(int bridge, unsigned char command_byte, int fault, int skip, int count);
/* Unplug the bridge just after the n-th command-2 chunk (counted from this
 * call) has been stored. */
void sim_unplug_after_chunks(int bridge, int n);
/* The next start of a written application reports `version` as its
 * application version, whatever the image says: a controller that comes back
 * running another version. Cleared by that start and by sim_clear_faults. */
void sim_start_other_version(int bridge, unsigned short version);
/* Every bridge: faults, a pending unplug after chunks, a pending start of
 * another version, queued raw answers. */
void sim_clear_faults(void);
/* Custom answer: the next answer to a request with byte 1 `command_byte` (0:
 * any) is these 38 bytes exactly (tests of answer handling); the request is
 * not carried out. Answers queue up in order. */
void sim_queue_raw_answer(int bridge, unsigned char command_byte, const unsigned char* report);

/* ---- flash ---- */
/* Bytes written by command 2 since the last sim_reset or sim_clear_flash:
 * copies up to `capacity` bytes and returns the end of the highest write. */
unsigned int sim_get_flash(int bridge, unsigned char* buffer, unsigned int capacity);
void sim_clear_flash(int bridge);
/* Version the started application reports: when the flash begins with the
 * four bytes "TFAP", the next two bytes (little-endian) are the version;
 * otherwise `fallback_version`, as set here (default 0x0101). The two bytes
 * after the version (little-endian) are the length of the image's data when
 * they lie between 8 and 8182: the image is then that data and the two CRC
 * bytes after it; otherwise it is what was written since offset 0. */
void sim_set_unmarked_app_version(int bridge, unsigned short fallback_version);
unsigned short sim_flash_app_version(int bridge);
/* 0: the boot loader does not check its image: once writes stop it starts
 * whatever it was written since it started, whole or not (1, the default:
 * only an image every block of which arrived since the write at offset 0). */
void sim_set_boot_checks_image(int bridge, int checks);

/* ---- trace ---- */
#define SIM_TRACE_SENT 0 /* report the host sent (set feature) */
#define SIM_TRACE_ANSWERED                                    \
    1 /* non-empty report the host read (get feature); failed \
       * polls too, with result -1 */
struct sim_trace_entry {
    unsigned int time_ms; /* since sim_reset */
    int bridge;
    int direction;
    int result; /* what the hidapi call returned */
    unsigned char report[SIM_REPORT_SIZE];
    unsigned long long time_us; /* the same time in microseconds */
};
int sim_trace_count(void);
int sim_trace_get(int index, struct sim_trace_entry* entry);
void sim_trace_clear(void);
/* Empty answers handed out since the last sim_trace_clear. */
unsigned long sim_empty_poll_count(void);

#ifdef __cplusplus
}
#endif

#endif
