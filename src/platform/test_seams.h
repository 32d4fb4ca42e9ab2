#pragma once
// Seams in front of everything that would block a headless test: modal dialogs answer
// from a script when one is set. With no script the real dialog runs.

#include <QString>
#include <QStringList>
#include <optional>

namespace seams {

// Message dialog: the next answers (1 = first button, 0 = second). While scripted answers
// remain, a modal message records its text in messagesShown() and takes the next answer.
void scriptMessageAnswers(const QList<int> &answers);
std::optional<int> takeMessageAnswer();
QStringList &messagesShown();

// File dialogs: the next selection (an empty list means the user cancelled).
void scriptOpenFiles(const QStringList &paths);
std::optional<QStringList> takeOpenFiles();
void scriptFolder(const QString &path);
std::optional<QString> takeFolder();

// Text prompts (preset-name dialog): the next name (empty means cancelled).
void scriptTextAnswer(const QString &text);
std::optional<QString> takeTextAnswer();

// Any modal window run through runModal() is closed at once when set (tests of menu
// commands that open the about or preferences window).
void setAutoCloseModals(bool on);
bool autoCloseModals();

// Notifications: every posted notification is recorded as {headline, detail}, newest
// last (the most recent few hundred are kept), so tests need no session bus.
void recordNotification(const QString &headline, const QString &detail);
QList<QStringList> &notificationsPosted();

// Headless runs set a limit: a modal window still open after this many milliseconds ends the
// process with a message naming it, instead of waiting for ever (0: no limit).
void setModalWatchdogMs(int ms);
int modalWatchdogMs();

// Signals sent to a tool's process group: while recording is on, each is noted with its
// group and the way it went: by the group's id while the tool's process object holds its
// leader unreaped, through the leader's process descriptor, or by the group's id while this
// program holds another process of the group unreaped (`holder`).
enum class SignalRoute { GroupId, LeaderDescriptor, HeldMember };
struct SentSignal {
    qint64 group = 0;
    int signal = 0;
    SignalRoute route = SignalRoute::GroupId;
    qint64 holder = 0;
};
void setRecordSignals(bool on);
void recordSentSignal(const SentSignal &sent);
QList<SentSignal> &signalsSent();

// When set, the system is taken to refuse signalling a group through a process descriptor, as
// Linux before 6.9 does.
void setGroupSignalsThroughDescriptorRefused(bool on);
bool groupSignalsThroughDescriptorRefused();

// Forgets every script.
void resetAll();

} // namespace seams
