#pragma once
// Evaluating a script on the map page and waiting for its value. The web engine answers
// asynchronously; the map window's buttons need the value before they go on, so the wait
// runs a local event loop with a time-out. Tests replace the evaluation with their own.

#include <QString>
#include <functional>

class QWebEngineView;

using PageEvaluation = std::function<QString(QWebEngineView *view, const QString &script)>;

// The script's value as text; empty when the page gave none (undefined, null) or did not
// answer within the time-out.
QString evaluateOnPage(QWebEngineView *view, const QString &script);

// Replaces the evaluation (an empty function restores the web engine's).
void setPageEvaluation(const PageEvaluation &evaluation);

constexpr int kPageEvaluationTimeoutMs = 5000;
