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
    void SetUp() override { testsupport::resetApplication(); }
    void TearDown() override { testsupport::resetApplication(); }

    QString configFolder() const { return m_config.file(QStringLiteral("Tarvelin")); }
    QString prefsPath() const { return configFolder() + QStringLiteral("/trv-prefs.ini"); }

    static QByteArray readAll(const QString &path) { return testsupport::contentOf(path); }
    static bool writeAll(const QString &path, const QByteArray &bytes) { return testsupport::writeFile(path, bytes); }

private:
    testsupport::TempDir m_config;
    // Set before SetUp and put back after TearDown, so both resets see this test's folder.
    testsupport::EnvironmentScope m_configHome{"XDG_CONFIG_HOME", m_config.path().toUtf8()};
};
