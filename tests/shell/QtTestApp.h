// The one Qt application of a widget test program: made by the first test that needs it and
// deleted after the last test, ahead of Qt's own static objects, rather than at exit. Shared by
// the shell tests' harnesses.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

namespace qttest {

class TApplicationEnvironment : public ::testing::Environment {
public:
    void TearDown() override { delete QApplication::instance(); }
};

inline QApplication& EnsureApplication()
{
    static int argc = 1;
    static char name[] = "vel-test";
    static char* argv[] = { name, nullptr };
    if (!QApplication::instance()) {
        new QApplication(argc, argv);
        ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);
    }
    return *qApp;
}

} // namespace qttest
