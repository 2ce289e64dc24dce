#include "system/process_end.h"

// Windows cancels a share's waits with the thread that made them: the work runs here.
int process_end::runApart(int argc, char** argv, int (*body)(int, char**), const char*) {
    return body(argc, argv);
}

void process_end::tellEndBySignal(int) {}
