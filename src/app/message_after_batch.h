#pragma once
// A message that must not hold a running batch: the message window waits in a loop of its
// own, and a batch runs in the event loop's turns, so during a batch the message waits for
// its end (each text once, however often it was asked for meanwhile).

class QString;

void showMessageAfterBatch(const QString &text);
