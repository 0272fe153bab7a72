/* An ALSA sequencer that opens and stays quiet, preloaded into Qtractor on a
 * machine without one (no /dev/snd/seq): Qtractor will not start its engine
 * without a sequencer, and the tests want its audio side only. Every call
 * that takes the sequencer's handle is answered here; those on the info
 * structures the caller owns stay the library's. The sequencer has no other
 * clients or ports, and no event ever arrives. */

#include <alsa/asoundlib.h>

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

enum { ownClientId = 128, handleBytes = 64 };

/* Poll descriptors that never become ready: the read end of a pipe no one
 * writes to. */
static int neverReady[2] = { -1, -1 };

int snd_seq_open (snd_seq_t** handle, const char* name, int streams, int mode)
{
    (void) name, (void) streams, (void) mode;

    if (neverReady[0] < 0 && pipe (neverReady) != 0)
        return -errno;

    *handle = calloc (1, handleBytes);
    return *handle != NULL ? 0 : -ENOMEM;
}

int snd_seq_close (snd_seq_t* handle)
{
    free (handle);
    return 0;
}

int snd_seq_poll_descriptors_count (snd_seq_t* handle, short events)
{
    (void) handle, (void) events;
    return 1;
}

int snd_seq_poll_descriptors (snd_seq_t* handle, struct pollfd* descriptors, unsigned int space, short events)
{
    (void) handle;

    if (space < 1)
        return 0;

    descriptors[0].fd = neverReady[0];
    descriptors[0].events = events;
    descriptors[0].revents = 0;
    return 1;
}

int snd_seq_event_input (snd_seq_t* handle, snd_seq_event_t** event)
{
    (void) handle;
    *event = NULL;
    return -EAGAIN;
}

int snd_seq_client_id (snd_seq_t* handle)
{
    (void) handle;
    return ownClientId;
}

/* No other client, port or subscriber to find. */
int snd_seq_get_any_client_info (snd_seq_t* h, int client, snd_seq_client_info_t* info) { (void) h, (void) client, (void) info; return -ENOENT; }
int snd_seq_get_any_port_info (snd_seq_t* h, int client, int port, snd_seq_port_info_t* info) { (void) h, (void) client, (void) port, (void) info; return -ENOENT; }
int snd_seq_query_next_client (snd_seq_t* h, snd_seq_client_info_t* info) { (void) h, (void) info; return -ENOENT; }
int snd_seq_query_next_port (snd_seq_t* h, snd_seq_port_info_t* info) { (void) h, (void) info; return -ENOENT; }
int snd_seq_query_port_subscribers (snd_seq_t* h, snd_seq_query_subscribe_t* query) { (void) h, (void) query; return -ENOENT; }

/* Everything else succeeds and does nothing. */
int snd_seq_event_input_pending (snd_seq_t* h, int fetch) { (void) h, (void) fetch; return 0; }
int snd_seq_set_client_name (snd_seq_t* h, const char* name) { (void) h, (void) name; return 0; }
int snd_seq_create_simple_port (snd_seq_t* h, const char* name, unsigned int caps, unsigned int type) { (void) h, (void) name, (void) caps, (void) type; return 0; }
int snd_seq_delete_simple_port (snd_seq_t* h, int port) { (void) h, (void) port; return 0; }
int snd_seq_get_port_info (snd_seq_t* h, int port, snd_seq_port_info_t* info) { (void) h, (void) port, (void) info; return 0; }
int snd_seq_set_port_info (snd_seq_t* h, int port, snd_seq_port_info_t* info) { (void) h, (void) port, (void) info; return 0; }
int snd_seq_alloc_queue (snd_seq_t* h) { (void) h; return 0; }
int snd_seq_free_queue (snd_seq_t* h, int queue) { (void) h, (void) queue; return 0; }
int snd_seq_control_queue (snd_seq_t* h, int queue, int type, int value, snd_seq_event_t* event) { (void) h, (void) queue, (void) type, (void) value, (void) event; return 0; }
int snd_seq_get_queue_status (snd_seq_t* h, int queue, snd_seq_queue_status_t* status) { (void) h, (void) queue, (void) status; return 0; }
int snd_seq_get_queue_tempo (snd_seq_t* h, int queue, snd_seq_queue_tempo_t* tempo) { (void) h, (void) queue, (void) tempo; return 0; }
int snd_seq_set_queue_tempo (snd_seq_t* h, int queue, snd_seq_queue_tempo_t* tempo) { (void) h, (void) queue, (void) tempo; return 0; }
int snd_seq_set_queue_timer (snd_seq_t* h, int queue, snd_seq_queue_timer_t* timer) { (void) h, (void) queue, (void) timer; return 0; }
int snd_seq_event_output (snd_seq_t* h, snd_seq_event_t* event) { (void) h, (void) event; return 0; }
int snd_seq_event_output_direct (snd_seq_t* h, snd_seq_event_t* event) { (void) h, (void) event; return 0; }
int snd_seq_drain_output (snd_seq_t* h) { (void) h; return 0; }
int snd_seq_drop_input (snd_seq_t* h) { (void) h; return 0; }
int snd_seq_drop_output (snd_seq_t* h) { (void) h; return 0; }
int snd_seq_remove_events (snd_seq_t* h, snd_seq_remove_events_t* remove) { (void) h, (void) remove; return 0; }
int snd_seq_subscribe_port (snd_seq_t* h, snd_seq_port_subscribe_t* subscription) { (void) h, (void) subscription; return 0; }
int snd_seq_unsubscribe_port (snd_seq_t* h, snd_seq_port_subscribe_t* subscription) { (void) h, (void) subscription; return 0; }
