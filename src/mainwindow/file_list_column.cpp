#include "mainwindow/file_list_column.h"

#include <array>

#include <QFontMetrics>
#include <QHash>
#include <QListWidget>

FileListColumn::FileListColumn(QListWidget *list)
    : QStyledItemDelegate(list), m_list(list)
{
}

namespace {

// The width of a text as the sum of its characters' widths. Kerning and ligatures mostly
// make a text narrower than that, and a sum over cached widths is many times quicker than
// laying out each of a hundred thousand paths.
class CharacterWidths {
public:
    explicit CharacterWidths(const QFontMetrics &metrics) : m_metrics(metrics) { m_latin1.fill(-1); }

    int of(const QString &text)
    {
        int width = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t code = text.at(i).unicode();
            if (code < m_latin1.size()) {
                int &known = m_latin1[code];
                if (known < 0)
                    known = m_metrics.horizontalAdvance(QChar(code));
                width += known;
                continue;
            }
            // A character beyond the basic plane is measured whole, not by its two halves.
            char32_t character = code;
            if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                character = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
                ++i;
            }
            auto known = m_others.constFind(character);
            if (known == m_others.constEnd())
                known = m_others.insert(character, m_metrics.horizontalAdvance(QString::fromUcs4(&character, 1)));
            width += *known;
        }
        return width;
    }

private:
    const QFontMetrics &m_metrics;
    std::array<int, 256> m_latin1;
    QHash<char32_t, int> m_others;
};

} // namespace

void FileListColumn::fitTo(const QStringList &paths)
{
    m_width = widthFor(paths);
}

void FileListColumn::widenFor(const QStringList &paths)
{
    m_width = std::max(m_width, widthFor(paths));
}

int FileListColumn::widthFor(const QStringList &paths) const
{
    const QFontMetrics metrics(m_list->font());
    CharacterWidths widths(metrics);
    int widest = 0;
    const QString *widestPath = nullptr;
    for (const QString &path : paths) {
        const int width = widths.of(path);
        if (width > widest) {
            widest = width;
            widestPath = &path;
        }
    }
    // The widest path laid out as it is drawn, should shaping ever make it wider.
    if (widestPath)
        widest = std::max(widest, metrics.horizontalAdvance(*widestPath));
    // Room for the row's own margins on both sides of the text.
    return widest > 0 ? widest + 2 * metrics.averageCharWidth() : 0;
}

QSize FileListColumn::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // A list reset to its placeholder row has a column that just fills the list.
    if (!m_list->property("ColumnWidths").toString().endsWith(QLatin1Char('%')))
        size.setWidth(std::max(size.width(), m_width));
    return size;
}
