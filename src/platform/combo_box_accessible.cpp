/*
 * Gives plain combo boxes an accessible interface that names a box by its caption and reports its
 * shown text as its value. The installer registers a factory once. QAccessible then asks that
 * factory about objects, and it builds an interface only for the QComboBox class. The popup view
 * is child 0, the line edit of an editable box is child 1, and both actions toggle the popup.
 */
#include "platform/combo_box_accessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>

namespace {

// The same children, states and actions as Qt's own interface of a combo box (its list, and
// the line edit of an editable box); only the name differs.
class ComboBoxAccessible : public QAccessibleWidget {
public:
    explicit ComboBoxAccessible(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name: {
            // A name from the base class wins. Without one, the shown text stands in as the name.
            const QString caption = QAccessibleWidget::text(QAccessible::Name);
            return caption.isEmpty() ? shown() : caption;
        }
        case QAccessible::Value:
            return shown();
        case QAccessible::Accelerator:
            // The Down arrow is reported as the key that opens the list, written in the platform's
            // own notation.
            return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        // Expanded follows whether the popup view is on screen at this moment.
        state.expanded = box()->view()->isVisible();
        state.editable = box()->isEditable();
        return state;
    }

    // These child indices must agree with child and indexOfChild below.
    int childCount() const override { return box()->isEditable() ? 2 : 1; }

    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!box()->isEditable())
            return nullptr;
        // The point comes in screen coordinates. It is mapped into the line edit's own coordinates
        // to test against its rectangle.
        const QPoint point = box()->lineEdit()->mapFromGlobal(QPoint(x, y));
        return box()->lineEdit()->rect().contains(point) ? child(1) : nullptr;
    }

    // What is typed into an editable box goes to its line edit: that is the box's focused part.
    QAccessibleInterface *focusChild() const override { return box()->isEditable() ? child(1) : nullptr; }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    QString localizedActionDescription(const QString &action) const override
    {
        if (action == showMenuAction() || action == pressAction())
            return QComboBox::tr("Open the combo box selection popup");
        return {};
    }

    void doAction(const QString &action) override
    {
        // Both actions do the same thing: they close an open popup and open a closed one.
        if (action != showMenuAction() && action != pressAction())
            return;
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QString shown() const { return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText(); }
};

QAccessibleInterface *comboBoxInterface(const QString &className, QObject *object)
{
    // Any other class name gets null, which leaves that object to other factories or to Qt's
    // default interfaces.
    if (className != QLatin1String(QComboBox::staticMetaObject.className()))
        return nullptr;
    auto *box = qobject_cast<QComboBox *>(object);
    return box ? new ComboBoxAccessible(box) : nullptr;
}

} // namespace

void installComboBoxAccessibility()
{
    // The lambda runs only when the static is first initialised, so the factory is never installed
    // twice.
    static const bool installed = [] {
        QAccessible::installFactory(&comboBoxInterface);
        return true;
    }();
    Q_UNUSED(installed);
}
