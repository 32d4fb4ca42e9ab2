#pragma once
// The preview window's tag list: a two-column table over a TagListModel. A note about the
// listing itself spans both columns and is as high as its text needs, so it shows whole.

#include <QTableView>

class TagListModel;

class TagListView : public QTableView {
    Q_OBJECT
public:
    explicit TagListView(QWidget *parent = nullptr);
    TagListModel *tagModel() const { return m_model; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // The notes (the last rows) across both columns, each as high as its wrapped text.
    void fitNotes();

    TagListModel *m_model = nullptr;
};
