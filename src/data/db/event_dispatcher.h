#pragma once

// Makes every thread of the process (the UI thread, the database worker, the thread pool)
// run Qt's own Unix event dispatcher rather than the GLib one. Each hand-off between the UI
// thread and the database worker, and each LAN record, posts events and toggles socket
// notifiers; under GLib every one of those writes to a wake-up descriptor, which dominates a
// LAN round trip on a machine where system calls are dear. Qt's dispatcher wakes a thread
// once however many events wait, and toggles notifiers without a system call.
//
// Must run before the application object and any QThread are created: each thread picks its
// dispatcher when it starts. The app, the test executables and the benchmarks all call it, so
// they all run the same event loop.
void useQtEventDispatcher();
