#pragma once
// A benchmark's application: on the offscreen platform, with an empty configuration folder of
// its own, so that neither a display nor the user's settings weigh on what it measures.

#include <QApplication>
#include <QTemporaryDir>

class OffscreenApplication {
public:
    OffscreenApplication(int &argc, char **argv) : m_prepared(prepare(m_config)), m_application(argc, argv) {}

private:
    // Runs before the application is built: it reads both settings as it starts.
    static bool prepare(const QTemporaryDir &config)
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        return true;
    }

    QTemporaryDir m_config;
    bool m_prepared;
    QApplication m_application;
};
