/*
 * Forwards the ending signals to the event loop as one byte through a non-blocking pipe. This
 * happens only while a listener is present, or before any has come. Otherwise, on a repeated
 * request, or with no pipe, it removes the private folder and re-raises the signal with its
 * default action.
 */
#include "platform/core/TQSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/core/TQFiles.h"

namespace {

// Ctrl+C and Ctrl+\ from a terminal end the program as a log-out does: a
// core dump is not worth an unsaved score.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

int gPipe[2] = {-1, -1};
volatile sig_atomic_t gListeners = 0;
volatile sig_atomic_t gEverListened = 0; // before the first listener, the request waits for it
volatile sig_atomic_t gPending = 0;

void EndAtOnce(int sig) {
    TQRemovePrivateTempFolderFromSignal();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void OnEndSignal(int sig) {
    // write may change errno; the interrupted code must see its own value again.
    const int saved = errno;
    const bool heard = gListeners > 0 || !gEverListened;
    if (!heard || gPending || gPipe[1] < 0) {
        EndAtOnce(sig);
    } else {
        gPending = 1;
        const unsigned char byte = static_cast<unsigned char>(sig);
        if (::write(gPipe[1], &byte, 1) != 1)
            EndAtOnce(sig);
    }
    errno = saved;
}

} // namespace

int TQCatchEndSignals() {
    static const bool installed = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Non-blocking, so a full pipe fails the handler's write, and the process ends instead of
        // hanging there.
        if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            gPipe[0] = gPipe[1] = -1;
        struct sigaction action {};
        action.sa_handler = OnEndSignal;
        // The other ending signals wait while the handler runs, so two never interleave.
        sigemptyset(&action.sa_mask);
        for (int sig : kEndSignals)
            sigaddset(&action.sa_mask, sig);
        action.sa_flags = SA_RESTART;
        for (int sig : kEndSignals)
            ::sigaction(sig, &action, nullptr);
        return true;
    }();
    (void)installed;
    return gPipe[0];
}

void TQListenToEndSignals(bool listening) {
    if (listening)
        gEverListened = 1;
    gListeners = gListeners + (listening ? 1 : -1);
}

int TQTakeEndSignal() {
    int sig = 0;
    unsigned char byte = 0;
    // Reads until the pipe is empty; the last byte read wins.
    while (gPipe[0] >= 0 && ::read(gPipe[0], &byte, 1) == 1)
        sig = byte;
    return sig;
}
