/*
 * Gives MessageText an interface that assistive technology can query. The view's whole text()
 * serves as the interface's name and as the content of its text interface, and every offset
 * indexes that same text(). Rectangles and points are converted between the viewport's coordinates
 * and the screen's. installMessageTextAccessibility registers messageTextInterface once, and Qt
 * calls it for each object it needs an interface for; the view's text and layout are read only
 * when a query comes.
 */
#include "app/message_text_accessible.h"

#include "app/message_text.h"

#include <QAccessibleWidget>
#include <QScrollBar>

#include <algorithm>

namespace {

class MessageTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // The StaticText role, as for a label, since the text is shown, not edited.
    explicit MessageTextAccessible(MessageText *view) : QAccessibleWidget(view, QAccessible::StaticText) {}

    MessageText *view() const { return static_cast<MessageText *>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return view()->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    // Qt asks for the text interface through this cast; without this branch only the name would be
    // exposed.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Nothing is selected and there is no caret: the text is read, not edited.
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}

    QString text(int startOffset, int endOffset) const override
    {
        const QString all = view()->text();
        // Offsets are clamped into the text, a negative end means up to the end, and an end before
        // the start gives nothing; with 10 characters, (4, -1) gives characters 4 to 9 and (12,
        // 20) gives an empty string.
        const int start = std::clamp(startOffset, 0, int(all.size()));
        const int end = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(view()->text().size()); }

    QRect characterRect(int offset) const override
    {
        const QRect inViewport = view()->characterRect(offset);
        // A null rectangle means the character is out of view, and it is passed on as null rather
        // than moved to screen coordinates.
        if (inViewport.isNull())
            return {};
        return inViewport.translated(view()->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        // The screen point is mapped into the viewport, where offsetAt looks; -1 means no
        // character is drawn there.
        return int(view()->offsetAt(view()->viewport()->mapFromGlobal(point)));
    }
    // Only the start is used: showOffset puts the row holding that character at the top.
    void scrollToSubstring(int startIndex, int) override { view()->showOffset(startIndex); }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }
};

QAccessibleInterface *messageTextInterface(const QString &className, QObject *object)
{
    // Qt passes each object's class name; any other class gets nullptr, which leaves the object to
    // the other factories or Qt's own interfaces.
    if (className != QLatin1String(MessageText::staticMetaObject.className()))
        return nullptr;
    auto *view = qobject_cast<MessageText *>(object);
    return view ? new MessageTextAccessible(view) : nullptr;
}

} // namespace

void installMessageTextAccessibility()
{
    // The function-local static runs the lambda only on the first call, so the factory is
    // installed once.
    static const bool installed = [] {
        QAccessible::installFactory(&messageTextInterface);
        return true;
    }();
    Q_UNUSED(installed);
}
