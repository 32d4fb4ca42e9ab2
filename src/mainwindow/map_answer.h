#pragma once
// The map page's answer: the text of its script variable `zzadr`,
// "<label>:<latitude>,<longitude>[,<elevation>]~~~<label>:<address>", or empty while the
// page has no position. The numbers are kept exactly as the page wrote them.

#include <QString>
#include <optional>

struct MapAnswer {
    QString latitude;
    QString longitude;
    std::optional<QString> elevation; // only when the page gave a third number
    std::optional<QString> address;   // only when the answer has an address part
};

// The position in an answer, or nothing when the answer is empty or has no latitude and
// longitude (a coordinate part without its colon or without the second number).
std::optional<MapAnswer> parseMapAnswer(const QString &answer);
