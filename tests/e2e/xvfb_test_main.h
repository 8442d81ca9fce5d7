// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "xvfb_display.h"

#include <QApplication>
#include <QString>
#include <QTest>
#include <cstdio>

// A test's main: starts an X server of its own, points Qt's xcb platform at it, then runs the test.
// The server has to exist before the application connects to it, and it outlives the application.
template <typename Test> int execInXvfb(int argc, char* argv[], const QString& serverLogPath) {
    std::string error;
    const auto xvfb = support::XvfbDisplay::start(serverLogPath.toStdString(), error);
    if (!xvfb) {
        std::fprintf(stderr, "cannot start the X server: %s\n", error.c_str());
        return 1;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(xvfb->name()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
