#pragma once
// SIGTERM ends the application at once with exit status 0: none of the quit steps run, and the
// handler does nothing but what is allowed inside a signal handler.
void installTerminationHandler();
