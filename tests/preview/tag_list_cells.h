#pragma once
// The preview window's tag list as the tests read it: its rows and the cells' data.

#include "preview/tag_list_view.h"
#include "preview/win_drawer.h"

#include <QAbstractItemModel>
#include <QString>
#include <QVariant>

inline int listRows(const winDrawer *d)
{
    return d->ListBox1()->model()->rowCount();
}

inline QVariant listCell(const winDrawer *d, int row, int column, int role = Qt::DisplayRole)
{
    const QAbstractItemModel *model = d->ListBox1()->model();
    return model->data(model->index(row, column), role);
}
