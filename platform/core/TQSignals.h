#pragma once
// The signals that end or stop the program from outside.
//
// SIGTERM, SIGHUP, SIGINT and SIGQUIT (a log-out, a closed terminal, `kill`,
// Ctrl+C or Ctrl+\ in the terminal) end the program as a close of its window
// does, keeping an unsaved score for the next start: the handler only passes
// the signal on through a pipe, and the event loop reads it and closes (a
// request that comes while the program starts waits for its loop). When the
// listener has gone, or the same request comes again while the first still
// waits, the handler removes the private temporary folder itself and the
// signal ends the process as it would have.
//
// SIGXFSZ is ignored: a write past the file-size limit (`ulimit -f`) then
// fails like one on a full disk, and the writer keeps the old file and says
// so, instead of the process being killed in the middle of the write.

// Installs the handlers (once); returns the pipe's read end, or -1 when it
// could not be made (the signals then end the process at once, after the
// private folder was removed).
int TQCatchEndSignals();
// A listener of the pipe in the event loop comes (true) or goes (false).
void TQListenToEndSignals(bool listening);
// Reads what the pipe holds: the signal that asked for the end, 0 for none.
int TQTakeEndSignal();
