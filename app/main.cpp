// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "device/http_client.h"
#include "ui/form1.h"

#include <QApplication>

// Sets up Qt, then libcurl, then the form, so that the form is destroyed first and Qt last.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const device::CurlGlobal curl;
    ui::Form1 form;
    form.raiseLoad();
    form.show();
    return QApplication::exec();
}
