#include "batch/iptc_conversion_check.h"

#include "formats/iptc_block.h"
#include "formats/iptc_charset.h"

#include <QHash>
#include <optional>

namespace {

constexpr int kEnvelopeRecord = 1, kCodedCharacterSet = 90;

using Readings = QHash<int, QList<QByteArray>>;  // by record and number, in block order

// Each dataset's values as ExifTool reads them, in UTF-8 where they are text; `charset` gives
// the set each text tag is read in (none: UTF-8). None when a value's set is not known here.
template<typename CharsetOf>
std::optional<Readings> readings(const QByteArray &block, CharsetOf charsetOf)
{
    Readings found;
    for (const IptcDataset &dataset : iptcDatasets(block)) {
        if (dataset.record == kEnvelopeRecord && dataset.number == kCodedCharacterSet)
            continue;
        // ExifTool drops the NUL bytes that end a value, and writes it back without them.
        QByteArray value = withoutTrailingNuls(dataset.value);
        const QString tag = iptcTextTagName(dataset.record, dataset.number);
        if (const std::optional<QString> charset = tag.isEmpty() ? std::nullopt : charsetOf(tag)) {
            const std::optional<QString> text = iptcTextAsRead(value, *charset);
            if (!text)
                return std::nullopt;
            value = text->toUtf8();
        }
        found[dataset.record << 8 | dataset.number] << value;
    }
    return found;
}

} // namespace

bool conversionKeptEveryValue(const IptcConversion &conversion, const QByteArray &after)
{
    const std::optional<Readings> before = readings(conversion.block, [&](const QString &tag) {
        return conversion.tags.isEmpty() || conversion.tags.contains(tag) ? std::optional<QString>(conversion.charset)
                                                                          : std::nullopt;
    });
    const std::optional<Readings> now = readings(after, [](const QString &) { return std::optional<QString>(); });
    if (!before || !now)
        return false;
    for (auto it = before->begin(); it != before->end(); ++it)
        if (now->value(it.key()) != it.value())
            return false;
    return true;
}
