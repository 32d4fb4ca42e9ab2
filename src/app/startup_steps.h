#pragma once
// What the process sets up around the making of its application object, in one place, so
// that the program and the tests start the same way.

// Before the application object exists: the file-size signal is ignored before anything is
// written (the preference file is made at a first start), the tools' watcher starts (see
// platform/tool_watch.h), the program becomes the reaper of what its tools leave running
// (platform/tool_orphans.h), and the web engine learns what
// must be known before it starts. Called again once the application object exists, only
// the process-wide part runs, the rest being fixed by then.
void prepareProcess();

// Right after the application object is made: its name, which decides the configuration
// folder, and its version.
void nameApplication();

// Once the menus' commands are bound: a SIGTERM during a batch quits as the Quit command does
// (the batch ends after its current file, then the program), a modal window waiting meanwhile
// closed unanswered; otherwise it ends the program at once, as it always did.
void quitOnTermination();

// Once the files named at start are taken in: the message about what start-up found to tell
// (the kept copies a batch ended before it finished left), when the intake's own did not say it.
void noticeLeftAtStart();
