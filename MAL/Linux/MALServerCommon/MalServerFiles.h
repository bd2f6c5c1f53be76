#pragma once
// The device server's own files beside its prefs: the lock that keeps a second server off the
// same installation, and the temporary files a killed server left behind.

// Takes the installation's lock file ("/Library/Preferences/com.merinth.mal.lock" under the
// root) for the rest of the process (kLocked). A preferences folder of the server's own with another group
// or mode is first given back the server's group and mode 0755 (logged). False, with the reason
// logged, when another server holds it or the preferences folder cannot be trusted
// (vantrel::trustedFolder: a link, another user's, root's open to others' writing, or in a folder
// others may change); the log names the folder at fault, its owner and mode, and what an administrator
// runs. Before the lock is taken, the server's files in the folder that another user could have
// changed (another user's, or open to others' writing) are set aside beside themselves and
// logged, so that none is taken for the server's; one that cannot be moved ends it too.
// Whatever stands in the lock file's place and cannot be opened as one (a folder, a link, a
// FIFO) is kept aside beside it, logged, and a new lock file made.
// kRefused: what is refused needs an administrator (the folder, a file that cannot be set aside,
// a lock file that cannot be opened); kHeld: another server holds the lock, or it cannot be taken.
enum class MalLockResult { kLocked, kHeld, kRefused };
MalLockResult malLockInstallation();

// Removes the unfinished temporary files of the server's prefs and MAL Binary files (a server
// killed while writing leaves them). Runs at start, once the lock is held.
void malRemoveLeftovers();
