#pragma once

/// How a program's process ends: as soon as its work does, even while a thread of it still waits
/// on a share that never answers (FUSE keeps such a thread, and the whole process with it, until
/// the share answers). On Linux the work runs in a child process and the process started only
/// waits for the child's word of its end, and for that end itself a moment, then ends the same
/// way; a child held by a share stays behind on its own, its standard descriptors already closed.
/// Elsewhere the work runs in the process itself.
namespace process_end {

/// Runs `body` and ends as it ends: with its status, or by the signal that ended it. Signals
/// sent to the process started are passed on to the work, and a stop of the work stops it too.
/// Returns body's status only where the body ran in this process (no child could be made, or
/// not Linux). `program` names the program in a failure to close standard output.
int runApart(int argc, char** argv, int (*body)(int, char**), const char* program);

/// From the handler of a signal that ends the work: tells the process waiting that the work
/// ends by `signal`. Async-signal-safe; nothing where the work runs in the process started.
void tellEndBySignal(int signal);

}  // namespace process_end
