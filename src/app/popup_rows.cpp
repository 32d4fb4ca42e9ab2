#include "app/popup_rows.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace popup {

namespace {

bool listIsOpen(const QComboBox *box)
{
    return box->view() && box->view()->isVisible();
}

// A typed character: Qt's keyboard search jumps to the row it begins, whatever the
// modifiers (Alt+R and Meta+R carry the text "r" as well).
bool searchesRows(const QKeyEvent *key)
{
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace();
}

// Keys with which Qt would step a closed popup menu to another row.
bool picksOnClosedMenu(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        break;
    }
    return searchesRows(key) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

class ClosedListGuard : public QObject {
public:
    explicit ClosedListGuard(QComboBox *box)
        : QObject(box), m_box(box)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_box)
            return false;
        // (The list is asked only here: making it sends the box events of its own.)
        if (event->type() == QEvent::Wheel && !listIsOpen(m_box)) {
            event->ignore(); // left to whatever lies under the box
            return true;
        }
        if (event->type() == QEvent::KeyPress && !m_box->isEditable() && !listIsOpen(m_box)) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (picksOnClosedMenu(key)) {
                m_box->showPopup();
                return true;
            }
            // A character typed with a modifier that no shortcut took is passed on, unsearched.
            if (searchesRows(key)) {
                event->ignore();
                return true;
            }
        }
        return false;
    }

private:
    QComboBox *m_box;
};

} // namespace

void clearRows(QComboBox *menu)
{
    const QSignalBlocker block(menu);
    menu->clear();
    menu->setCurrentIndex(-1);
}

void addRow(QComboBox *menu, const QString &text, const QVariant &tag)
{
    const QSignalBlocker block(menu);
    const int selected = menu->currentIndex();
    menu->addItem(text, tag);
    menu->setCurrentIndex(selected);
}

void addSeparator(QComboBox *menu)
{
    const QSignalBlocker block(menu);
    const int selected = menu->currentIndex();
    menu->insertSeparator(menu->count());
    menu->setCurrentIndex(selected);
}

void select(QComboBox *menu, int row)
{
    const QSignalBlocker block(menu);
    menu->setCurrentIndex(row);
}

void pickOnlyFromOpenList(QComboBox *box)
{
    const QString guardName = QStringLiteral("closedListGuard");
    if (box->findChild<QObject *>(guardName, Qt::FindDirectChildrenOnly))
        return;
    auto *guard = new ClosedListGuard(box);
    guard->setObjectName(guardName);
    box->installEventFilter(guard);
    box->setFocusPolicy(Qt::StrongFocus);
}

void setRecentRows(QComboBox *box, const QStringList &rows)
{
    const QSignalBlocker block(box);
    const QString text = box->currentText();
    box->clear();
    box->addItems(rows);
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

} // namespace popup
