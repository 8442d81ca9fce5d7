// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// Writes what the Python drivers need of the window's layout table as JSON to the file named by its
// one argument, so that they aim at the controls where the program itself puts them
// (window_layout.py reads it): the title, the client size, the relay boxes' placeholder captions and
// every control's place on the window in pixels at 96 dots per inch.

#include "ui/form1_layout.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: export-layout OUTPUT.json\n", stderr);
        return 2;
    }
    QJsonArray placeholders;
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        placeholders.append(ui::qText(ui::relayPlaceholderCaption(relay)));
    }
    QJsonObject controls;
    for (const ui::ControlSpec& control : ui::form1Controls()) {
        const QRect rect = ui::windowPixelRect(control.name);
        controls.insert(ui::qText(control.name), QJsonArray{rect.x(), rect.y(), rect.width(), rect.height()});
    }
    const QJsonObject layout{
        {QStringLiteral("title"), ui::qText(ui::windowTitle)},
        {QStringLiteral("clientSize"), QJsonArray{ui::clientSize.width(), ui::clientSize.height()}},
        {QStringLiteral("placeholders"), placeholders},
        {QStringLiteral("controls"), controls},
    };
    QFile out(QString::fromLocal8Bit(argv[1]));
    const QByteArray json = QJsonDocument(layout).toJson();
    return out.open(QIODevice::WriteOnly) && out.write(json) == json.size() ? 0 : 1;
}
