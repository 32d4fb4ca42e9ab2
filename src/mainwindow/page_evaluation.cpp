/*
 * Runs a script on a web view's page and blocks until its value arrives or the time-out passes,
 * unless a replacement evaluation is installed, which then answers instead. The replacement is one
 * function-local static that setPageEvaluation overwrites and evaluateOnPage checks on every call.
 */
#include "mainwindow/page_evaluation.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

namespace {

PageEvaluation &replacement()
{
    static PageEvaluation evaluation;
    return evaluation;
}

QString evaluateInWebEngine(QWebEngineView *view, const QString &script)
{
    if (!view || !view->page())
        return {};
    // The answer may arrive after the wait gave up: it then lands in this shared state and
    // not in a finished stack frame.
    struct Wait {
        QEventLoop loop;
        QString value;
        bool answered = false;
    };
    auto wait = std::make_shared<Wait>();
    view->page()->runJavaScript(script, [weak = std::weak_ptr<Wait>(wait)](const QVariant &result) {
        if (auto w = weak.lock()) {
            if (result.isValid() && !result.isNull())
                w->value = result.toString();
            w->answered = true;
            w->loop.quit();
        }
    });
    // The callback may already have run. The loop is then not started at all, because a quit sent
    // before exec is lost and the wait would last the full time-out.
    if (!wait->answered) {
        QTimer::singleShot(kPageEvaluationTimeoutMs, &wait->loop, &QEventLoop::quit);
        wait->loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return wait->value;
}

} // namespace

QString evaluateOnPage(QWebEngineView *view, const QString &script)
{
    if (replacement())
        return replacement()(view, script);
    return evaluateInWebEngine(view, script);
}

void setPageEvaluation(const PageEvaluation &evaluation) { replacement() = evaluation; }
