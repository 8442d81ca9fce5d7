// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// Start-up of the real window: app/main.cpp's steps, then the event loop ends on the first paint.
// The shipped program takes no command line, so timing it needs this entry point of its own.
#include "device/http_client.h"
#include "support/first_paint.h"
#include "ui/form1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const device::CurlGlobal curl;
    ui::Form1 form;
    form.raiseLoad();
    const bench::QuitOnFirstPaint quit(form);
    form.show();
    return QApplication::exec();
}
