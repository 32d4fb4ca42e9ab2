// Test entry point: a headless application with a private configuration folder.
#include "app/startup_steps.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "platform/test_seams.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The map's web engine runs as root only with its sandbox switched off. A test of the
    // program as it starts without that switch runs its child with TRV_WEB_SANDBOX=kept.
    if (qEnvironmentVariable("TRV_WEB_SANDBOX") != QLatin1String("kept"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_DATA_HOME", (config.path() + "/data").toUtf8());
    // As the application starts, so the tests run under the same process settings.
    prepareProcess();
    QApplication application(argc, argv);
    nameApplication();
    QApplication::setQuitOnLastWindowClosed(false);
    // A test that opens a modal window without scripting its answer fails fast.
    seams::setModalWatchdogMs(20000);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
