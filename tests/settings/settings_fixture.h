#pragma once
// A fresh application object with its own configuration folder, so every test reads and
// writes a preference file of its own.

#include "app/app.h"
#include "test_support.h"

#include <QByteArray>
#include <QFile>
#include <gtest/gtest.h>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        testsupport::resetApplication();
    }
    void TearDown() override
    {
        testsupport::resetApplication();
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    QString configFolder() const { return m_config.file(QStringLiteral("Tarvelin")); }
    QString prefsPath() const { return configFolder() + QStringLiteral("/trv-prefs.ini"); }

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool writeAll(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

private:
    testsupport::TempDir m_config;
    QByteArray m_oldConfig;
};
