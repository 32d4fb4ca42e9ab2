/*
 * Keeps one process-wide State of scripted answers, switches and records, built on first use.
 * Scripted values are handed out by the take functions, each at most once: a taken answer is gone
 * until it is scripted again. Records (messages, notifications, sent signals) grow by appending
 * until read or cleared through the returned references. resetAll() restores every State field to
 * its default in one step; only the modal watchdog lies outside it.
 */
#include "platform/test_seams.h"

#include <QList>

namespace seams {
namespace {
struct State {
    QList<int> messageAnswers;
    QStringList messages;
    std::optional<QStringList> openFiles;
    std::optional<QString> folder;
    std::optional<QString> text;
    bool autoClose = false;
    QList<QStringList> notifications;
    bool recordSignals = false;
    QList<SentSignal> signalsSent;
    bool descriptorGroupSignalsRefused = false;
};
State &state()
{
    static State s;
    return s;
}
// Copies the value out and empties the slot, so a scripted answer serves one call; the next call
// gets nullopt.
template <typename T> std::optional<T> take(std::optional<T> &slot)
{
    std::optional<T> value = slot;
    slot.reset();
    return value;
}
} // namespace

void scriptMessageAnswers(const QList<int> &answers) { state().messageAnswers = answers; }
// Answers come out in the order scripted; once the list is empty, nullopt.
std::optional<int> takeMessageAnswer()
{
    if (state().messageAnswers.isEmpty())
        return std::nullopt;
    return state().messageAnswers.takeFirst();
}
QStringList &messagesShown() { return state().messages; }
void scriptOpenFiles(const QStringList &paths) { state().openFiles = paths; }
std::optional<QStringList> takeOpenFiles() { return take(state().openFiles); }
void scriptFolder(const QString &path) { state().folder = path; }
std::optional<QString> takeFolder() { return take(state().folder); }
void scriptTextAnswer(const QString &text) { state().text = text; }
std::optional<QString> takeTextAnswer() { return take(state().text); }
void setAutoCloseModals(bool on) { state().autoClose = on; }
bool autoCloseModals() { return state().autoClose; }
void recordNotification(const QString &headline, const QString &detail)
{
    QList<QStringList> &list = state().notifications;
    // At 500 entries the oldest is dropped before the new one is appended, so the list never
    // exceeds 500.
    if (list.size() >= 500)
        list.removeFirst();
    list.append(QStringList{headline, detail});
}
QList<QStringList> &notificationsPosted() { return state().notifications; }
void setRecordSignals(bool on) { state().recordSignals = on; }
void recordSentSignal(const SentSignal &sent)
{
    // With recording off, nothing is kept.
    if (state().recordSignals)
        state().signalsSent.append(sent);
}
QList<SentSignal> &signalsSent() { return state().signalsSent; }
void setGroupSignalsThroughDescriptorRefused(bool on) { state().descriptorGroupSignalsRefused = on; }
bool groupSignalsThroughDescriptorRefused() { return state().descriptorGroupSignalsRefused; }
namespace {
int &watchdogMs()
{
    static int ms = 0; // kept across resetAll(): it belongs to the run, not to one test
    return ms;
}
} // namespace
void setModalWatchdogMs(int ms) { watchdogMs() = ms; }
int modalWatchdogMs() { return watchdogMs(); }
void resetAll() { state() = State(); }

} // namespace seams
