// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// Writes the window's layout table as JSON to the file named by its one argument, so that the Python
// drivers aim at the controls where the program itself puts them (window_layout.py reads it).

#include "ui/form1_layout.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <string_view>

namespace {

QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString kindName(ui::ControlKind kind) {
    switch (kind) {
    case ui::ControlKind::frame:
        return QStringLiteral("frame");
    case ui::ControlKind::checkBox:
        return QStringLiteral("checkBox");
    case ui::ControlKind::label:
        return QStringLiteral("label");
    case ui::ControlKind::textBox:
        return QStringLiteral("textBox");
    case ui::ControlKind::pushButton:
        return QStringLiteral("pushButton");
    case ui::ControlKind::pictureBox:
        return QStringLiteral("pictureBox");
    }
    return QStringLiteral("unknown");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: export-layout OUTPUT.json\n", stderr);
        return 2;
    }
    QJsonArray placeholders;
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        placeholders.append(text(ui::relayPlaceholderCaption(relay)));
    }
    QJsonArray controls;
    for (const ui::ControlSpec& control : ui::form1Controls()) {
        controls.append(QJsonObject{
            {QStringLiteral("name"), text(control.name)},
            {QStringLiteral("kind"), kindName(control.kind)},
            {QStringLiteral("container"), text(control.container)},
            {QStringLiteral("text"), text(control.text)},
            {QStringLiteral("twips"), QJsonArray{control.left, control.top, control.width, control.height}},
            {QStringLiteral("tabIndex"), control.tabIndex},
        });
    }
    const QJsonObject layout{
        {QStringLiteral("title"), text(ui::windowTitle)},
        {QStringLiteral("twipsPerPixel"), ui::twipsPerPixel},
        {QStringLiteral("clientTwips"), QJsonArray{ui::clientWidthTwips, ui::clientHeightTwips}},
        {QStringLiteral("placeholders"), placeholders},
        {QStringLiteral("controls"), controls},
    };
    QFile out(QString::fromLocal8Bit(argv[1]));
    const QByteArray json = QJsonDocument(layout).toJson();
    return out.open(QIODevice::WriteOnly) && out.write(json) == json.size() ? 0 : 1;
}
