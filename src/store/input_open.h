// Opening a data file by name for reading, in a folder that other users may
// share: the station and country lists, the airport and state files, and
// any other file read by name.
//
// Nothing but a regular file is taken, and the open never waits: a pipe
// under the name would hold the open up until some writer came, and a
// device would never end.
//
// A symbolic link at the name is followed only when it is to be trusted,
// a rule stricter than the kernel's protected_symlinks (which restricts
// sticky world-writable folders alone): a link is followed when
//   - it belongs to the user running the program, or
//   - it belongs to root and lies in a folder of root's, or
//   - it lies in a folder that no one else can change: owned by the user
//     (or by root), with neither the group's nor the others' write bit,
//     sticky or not.
// Any other link, one of another user in a folder that someone else can
// write or owns, is refused: a co-user who can plant a link there could
// make it name the user's private file, and the creation would copy pieces
// of it into files that all may read. The link's owner and its target are
// read from the same link (lstat, readlink, lstat again); when the target's
// last component is a link again, it is judged the same way in its own
// folder, up to INPUT_LINKS_MAX links (folders on the way are the kernel's
// to follow).
#pragma once

#include <sys/types.h>

constexpr int INPUT_LINKS_MAX = 8;  // links followed one after the other at most

// Why a name could not be opened.
enum InputRefusal {
    INPUT_OPENED = 0,          // opened
    INPUT_MISSING = 1,         // no file of that name (nor a link's target)
    INPUT_NOT_REGULAR = 2,     // a folder, a pipe, a device or a socket
    INPUT_UNTRUSTED_LINK = 3,  // a link that the rule above refuses
    INPUT_UNREADABLE = 4,      // any other failure (permission, too many links...)
};

// A descriptor of the regular file name, open for reading, with O_NONBLOCK
// set (a regular file reads the same), or -1 with why (when not null) saying
// what stopped it.
int input_open(const char* name, InputRefusal* why);

// What input_open found at name, closing what it opened.
InputRefusal input_check(const char* name);

// The refusal in a few French words ("lien symbolique d'un autre
// utilisateur, non suivi"...), "" for INPUT_OPENED.
const char* input_refusal_text(InputRefusal why);

// The rule alone: 1 when a link owned by link_owner, in a folder owned by
// folder_owner with folder_mode, is followed for user.
int input_link_trusted(uid_t user, uid_t link_owner, uid_t folder_owner, mode_t folder_mode);
