#pragma once
// The device server's own files beside its prefs: the lock that keeps a second server off the
// same installation, and the temporary files a killed server left behind.

// Takes the installation's lock file ("/Library/Preferences/com.merinth.mal.lock" under the
// root) for the rest of the process. False, with the reason logged, when another server holds
// it or the preferences folder cannot be trusted (a link, or another user's). Whatever stands in
// the lock file's place and cannot be opened as one (a folder, a link, a FIFO) is kept aside
// beside it, logged, and a new lock file made.
bool malLockInstallation();

// Removes the unfinished temporary files of the server's prefs and MAL Binary files (a server
// killed while writing leaves them). Runs at start, once the lock is held.
void malRemoveLeftovers();
