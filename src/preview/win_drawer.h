#pragma once
// A preview window: one per previewed file, showing its tags and a thumbnail.

#include <QWidget>

class winDrawer : public QWidget {
    Q_OBJECT
public:
    explicit winDrawer(const QString &filePath, QWidget *parent = nullptr);
    QString filePath() const { return m_filePath; }

private:
    QString m_filePath;
};
