// How long a message naming the files of a batch takes to come up: from the call that shows it
// until the dialog is up and drawn as the user first sees it, for 1,000, 10,000 and 100,000
// lines of 70 characters (offscreen). Only the lines in view are laid out, so a long message
// should come up about as soon as a short one. The sizes take turns, so a change in the
// machine's load weighs on all alike; each figure is the median of its rounds.
// Run: cmake --build build --target message_dialog && ./build/message_dialog [rounds]
// It checks that 100,000 lines take at most 5 times as long as 1,000.
#include "app/app.h"
#include "app/message_dialog.h"
#include "figures.h"
#include "offscreen_application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSizes[] = {1'000, 10'000, 100'000};

// `count` lines of 70 characters, broken as the batch's end message breaks them.
QString linesOfFiles(int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("/photos/2026/holiday/IMG_%1.jpg: Permission denied (read-only)").arg(i, 6, 10, QLatin1Char('0'));
    return lines.join(QLatin1Char('\r'));
}

// Milliseconds from the call that shows `text` until its dialog is up and drawn.
double timeToShow(const QString &text)
{
    // The windows of earlier rounds go first: freeing them is no part of showing this one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QElapsedTimer clock;
    qint64 shownAfter = -1;
    QTimer::singleShot(0, [&] {
        Message *shown = Message::current();
        if (!shown || !shown->isVisible()) {
            std::fprintf(stderr, "the message did not show\n");
            std::exit(2);
        }
        shown->grab();
        shownAfter = clock.nsecsElapsed();
        shown->PushButton1()->click();
    });
    clock.start();
    app().showMessage(text, QString());
    if (shownAfter < 0) {
        std::fprintf(stderr, "the message was not answered\n");
        std::exit(2);
    }
    return static_cast<double>(shownAfter) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    OffscreenApplication application(argc, argv);
    const int rounds = std::max(argc > 1 ? std::atoi(argv[1]) : 15, 1);

    std::vector<QString> texts;
    for (const int lines : kSizes)
        texts.push_back(linesOfFiles(lines));
    std::vector<std::vector<double>> times(texts.size());
    std::printf("load average before: %s\n", loadAverage().constData());
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < texts.size(); ++i)
            times[i].push_back(timeToShow(texts[i]));
    std::printf("load average after: %s\n", loadAverage().constData());

    std::vector<double> medians;
    for (size_t i = 0; i < texts.size(); ++i) {
        medians.push_back(median(times[i]));
        std::printf("%7d lines: %8.1f ms (median of %d)\n", kSizes[i], medians.back(), rounds);
    }
    const double ratio = medians.back() / medians.front();
    const bool pass = ratio <= 5.0;
    std::printf("100,000 lines against 1,000: %.2f\n%s: at most 5 times as long\n", ratio, pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
