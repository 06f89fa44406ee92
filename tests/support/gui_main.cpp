/*
 * Runs the tests under a QApplication, which reads QT_QPA_PLATFORM when constructed, so the
 * offscreen default is set first.
 */
#include <QApplication>
#include <gtest/gtest.h>

#include "support/test_environment.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return zedo::testing::run_all_tests(argc, argv);
}
